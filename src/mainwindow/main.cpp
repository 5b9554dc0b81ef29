// SPDX-License-Identifier: GPL-3.0-or-later
// tikvane: the desktop program.
#include <QApplication>

#include "Program.h"
#include "ProgramFolder.h"
#include "QtMessageBox.h"
#include "SingleInstance.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    installQtMessageBox();
    installChineseTranslations();
    const auto guard = ClaimSingleInstance();
    if (!guard) return 0;
    // The name gives the windows' class ("vexlora"), the one desktop entries name in
    // StartupWMClass, so docks group the windows under their launcher. No display name is
    // set: Qt would append it to every window's caption.
    QApplication::setApplicationName(QStringLiteral("vexlora"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vexlora"));
    TikvaneProgram program(ProgramFolder());
    program.start();
    return QApplication::exec();
}
