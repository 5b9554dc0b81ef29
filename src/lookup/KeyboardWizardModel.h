// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

class MainModel;
class TextGrid;
class TIntegerHash;

// The keyboard wizard without its widgets: the search over the stock directory and the
// pick that puts a stock into the quote table's current row (not into the saved watch list).
class TfrmMagicStockModel {
public:
    std::vector<std::string> VLE_CN;  // "code=name"
    int rememberedRow = 1;            // 1 is the first result line

    void edt_CNChange(const TextGrid& directory, std::string_view text);
    void VLE_CNSelectCell(int row) { rememberedRow = row; }
    // True when the remembered entry (RememberedEntry) was taken; the wizard then closes.
    // Only a six-character code is. The stock takes over the current row whole: the row
    // loses every cell of the stock it held, gets the new one's directory columns, and the
    // stock becomes the current one with its first refresh asked for, as selecting the row
    // does. The saved watch list stays as it is.
    bool VLE_CNDblClick(MainModel& model, const TextGrid& directory, const TIntegerHash& index) const;
};

// Where the wizard's frame goes: left of the main window's right edge and above its bottom.
struct WizardPlace {
    int left, top;
};
WizardPlace WizardPosition(int mainLeft, int mainTop, int mainWidth, int mainHeight, int wizardWidth);
