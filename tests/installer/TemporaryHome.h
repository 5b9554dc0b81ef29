// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

#include <filesystem>

// A home of the test's own under a temporary folder, with a desktop folder and the XDG
// folders at their defaults inside it. Returns the home.
inline std::filesystem::path UseTemporaryHome(const QTemporaryDir& root) {
    const std::filesystem::path home = std::filesystem::path(root.path().toStdString()) / "home";
    std::filesystem::create_directories(home / "Desktop");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) qunsetenv(name);
    return home;
}
