// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtMessageBox.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {
// Icons other than Information and Question show no icon. Button sets other than OkCancel and Yes
// get a single Ok button.
MessageAnswer showQtMessageBox(const MessageBoxRequest& request) {
    const QMessageBox::Icon icon = request.icon == MessageIcon::Information ? QMessageBox::Information
                                   : request.icon == MessageIcon::Question  ? QMessageBox::Question
                                                                            : QMessageBox::NoIcon;
    const QMessageBox::StandardButtons buttons = request.buttons == MessageButtons::OkCancel
                                                     ? QMessageBox::Ok | QMessageBox::Cancel
                                                 : request.buttons == MessageButtons::Yes ? QMessageBox::Yes
                                                                                          : QMessageBox::Ok;
    // Some texts break their lines with LF CR; Qt would show the CR.
    QString text = QString::fromStdString(request.text);
    text.remove(QLatin1Char('\r'));
    // The box is parented to the active window, so it is modal over that window; with no active
    // window it opens without a parent.
    QMessageBox box(icon, QString::fromStdString(request.caption), text, buttons,
                    QApplication::activeWindow());
    // exec blocks until the box closes. Only Cancel and Yes map to their own answers; every other
    // result becomes Ok.
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        default:
            return MessageAnswer::Ok;
    }
}
}  // namespace

// The hook that setMessageBoxHook hands back is returned unchanged to the caller.
MessageBoxHook installQtMessageBox() { return setMessageBoxHook(showQtMessageBox); }

bool installChineseTranslations() {
    // The translator is parented to the application object, which owns it once installed.
    auto* translator = new QTranslator(qApp);
    // Both loading and installing must succeed; if either fails, the translator is deleted and
    // nothing stays installed.
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
