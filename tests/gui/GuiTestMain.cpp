// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest main for the window tests: a QApplication on the offscreen platform, also
// when CTest lists the tests without the test's environment.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
