// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MessageBox.h"

// Makes showMessageBox open a modal Qt message box over the active window. Needs a
// QApplication; returns the hook it replaced.
MessageBoxHook installQtMessageBox();

// Loads Qt's own Chinese translations (qtbase_zh_CN from Qt's translation folder), so
// the standard buttons of message boxes and dialogs read 确定 and 取消 like every other
// text of the program. Needs a QApplication; false when the translation is not there.
bool installChineseTranslations();
