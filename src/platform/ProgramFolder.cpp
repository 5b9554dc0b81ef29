// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include <QCoreApplication>

#include <cstdlib>

std::filesystem::path ProgramFolder() {
    // A non-empty VEXLORA_FOLDER wins; an empty one counts as unset.
    if (const char* named = std::getenv("VEXLORA_FOLDER"); named && *named) return named;
    return QCoreApplication::applicationDirPath().toStdString();
}
