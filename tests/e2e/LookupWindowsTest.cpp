// SPDX-License-Identifier: GPL-3.0-or-later
// The watch-list dialog and the keyboard wizard in the desktop program, driven by keys and
// clicks on the offscreen platform over the sample data (no server needed).
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "../support/ScriptedServer.h"
#include "../support/TdxsimProcess.h"
#include "GridView.h"
#include "IniFile.h"
#include "KeyboardWizardWindow.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "Program.h"
#include "StockDirectory.h"
#include "WatchListModel.h"
#include "WatchListWindow.h"

namespace {

// Each test gets a fresh temporary folder holding copies of three files from one suite-wide
// sample, and a program started on that folder. Whatever a test saves to config.ini therefore
// never reaches the next test.
struct LookupWindows : ::testing::Test {
    // Written once by tdxsim in SetUpTestSuite and deleted in TearDownTestSuite. Every test of the
    // suite copies from it and none writes to it.
    static inline QTemporaryDir* sample = nullptr;
    std::unique_ptr<TikvaneProgram> program;

    static void SetUpTestSuite() {
        sample = new QTemporaryDir;
        ASSERT_TRUE(TdxsimProcess::run({QStringLiteral("--write-sample"), sample->path()}));
    }
    static void TearDownTestSuite() {
        delete sample;
        sample = nullptr;
    }
    // The order matters. The folder must exist before root() is used, the files must be copied
    // before the program reads them, and the start-dialog hook must be replaced before start()
    // calls it.
    void SetUp() override {
        // Each test starts from the shipped watch list.
        const std::filesystem::path from = sample->path().toStdString();
        // root() dereferences this folder, so it is created before the copy loop below.
        folder = std::make_unique<QTemporaryDir>();
        // copy_file throws if a target already exists; the folder is new for each test, so it
        // never does here.
        for (const char* name : {"band.bin", "config.ini", "connect.cfg"})
            std::filesystem::copy_file(from / name, root() / name);
        program = std::make_unique<TikvaneProgram>(root());
        // An empty hook keeps start() from opening the modal login dialog, so no server is
        // contacted.
        program->frmMain->showStartDialog = [] {};
        program->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(program->frmMain.get()));
        // F2 and the digit keys are sent to this grid, and the main window handles them there.
        program->frmMain->SGStock->setFocus();
    }
    std::filesystem::path root() const { return folder->path().toStdString(); }
    // Reads config.ini from disk on every call, so it shows only what the program has written. The
    // default "?" tells a missing key apart from a slot saved as "".
    std::string savedCode(int k) const {
        return IniFile(root() / "config.ini").readString("Tikvane", "Code_" + std::to_string(k), "?");
    }
    // Runs `inside` once the modal dialog has opened, then `open` (which opens it).
    template <typename Inside, typename Open>
    void whileOpen(Inside inside, Open open) {
        // Arm the timer before open(), because open() blocks in the dialog's modal loop. The
        // zero-delay timer fires inside that loop. If open() returns without running it, ran stays
        // false and the expectation fails. `inside` must close the dialog, or open() never
        // returns.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            inside();
            ran = true;
        });
        open();
        EXPECT_TRUE(ran);
    }
    TfrmStock& stock() { return *program->frmStock; }
    TfrmMagicStock& wizard() { return *program->frmMagicStock; }
    // Clears first so the new text replaces the old. It then types character by character, so the
    // dialog searches after each key as it would for a user.
    void typeInto(QLineEdit* box, const char* text) {
        box->clear();
        QTest::keyClicks(box, QString::fromUtf8(text));
    }
    // Slot k is codeBoxes[k-1]; an empty string is an empty slot.
    std::vector<std::string> codesShown() {
        std::vector<std::string> codes;
        for (std::size_t k = 0; k < 5; ++k) codes.push_back(stock().codeBoxes[k]->text().toStdString());
        return codes;
    }

    std::unique_ptr<QTemporaryDir> folder;
};

using Codes = std::vector<std::string>;

// mkpath creates the screenshot folder if it is missing. A failed save is a non-fatal expectation,
// so the test goes on.
void saveShot(QWidget& window, const char* name) {
    const QString shots = BuildPath(SCREENSHOT_DIR);
    QDir().mkpath(shots);
    EXPECT_TRUE(window.grab().save(shots + QLatin1Char('/') + QString::fromLatin1(name)));
}

}  // namespace

TEST_F(LookupWindows, F2OpensTheWatchListAndAPickFillsTheFirstFreeSlot) {
    whileOpen([&] {
        EXPECT_TRUE(stock().isModal() && stock().isVisible());
        EXPECT_EQ(stock().windowTitle(), QStringLiteral("自选股设置"));
        EXPECT_EQ(stock().size(), QSize(363, 252));
        EXPECT_EQ(stock().focusWidget(), stock().edt_CN);
        EXPECT_EQ(codesShown(), (Codes{"002155", "600489", "600030", "600111", "000630"}));
        // sbtn is zero-based. Clicking the buttons of slots 2, 4 and 5 empties them, leaving only
        // slots 1 and 3 filled, as the next check shows.
        for (const int k : {2, 4, 5}) stock().sbtn[static_cast<std::size_t>(k - 1)]->click();
        typeInto(stock().edt_CN, "000001");
        // One title row plus the single stock whose code is the full six digits.
        ASSERT_EQ(stock().VLE_CN->grid()->rowCount(), 2);
        EXPECT_FALSE(stock().VLE_CN->cellRect(1, 1).isEmpty()) << "the name column fits beside the code";
        EXPECT_EQ(stock().VLE_CN->grid()->cell(1, 1), "深发展A");
        QTest::keyClick(stock().edt_CN, Qt::Key_Return);  // slots 1 and 3 filled: slot 2
        EXPECT_EQ(codesShown(), (Codes{"002155", "000001", "600030", "", ""}));
        EXPECT_TRUE(stock().isVisible()) << "Enter takes a result; it presses no button";
        typeInto(stock().edt_CN, "600489");
        // Column 0 of row 1 is the first result. A double-click picks it into the next free slot,
        // which is slot 4 now that slot 2 is taken.
        QTest::mouseDClick(stock().VLE_CN->viewport(), Qt::LeftButton, {},
                           stock().VLE_CN->cellRect(0, 1).center());
        EXPECT_EQ(codesShown(), (Codes{"002155", "000001", "600030", "600489", ""}));
        typeInto(stock().edt_CN, "60");
        saveShot(stock(), "watch-list-dialog.png");
        // Seven digits leave only the title row.
        typeInto(stock().edt_CN, "0000011");
        EXPECT_EQ(stock().VLE_CN->grid()->rowCount(), 1) << "seven digits find nothing";
        // OK saves and closes, which ends the modal loop F2 opened and lets whileOpen return.
        stock().btnOK->click();
    }, [&] { QTest::keyClick(program->frmMain->SGStock, Qt::Key_F2); });
    EXPECT_FALSE(stock().isVisible());
    EXPECT_EQ(savedCode(2), "000001");
    // Saved as an empty string rather than missing, which would read as "?".
    EXPECT_EQ(savedCode(5), "");
    // The quote grid follows the saved list, one row per slot: slot k is row k+1. So row 3 is slot
    // 2, row 6 is slot 5, column 2 is the name and column 15 the float shares.
    TextGrid& quote = program->model.quote.SGStock;
    EXPECT_EQ(quote.cell(1, 3), "000001");
    EXPECT_EQ(quote.cell(2, 3), "深发展A");
    EXPECT_FALSE(quote.cell(15, 3).empty()) << "its float shares from the directory";
    EXPECT_EQ(quote.cell(1, 6), "");

    // All five filled: a pick replaces slot 1.
    whileOpen([&] {
        typeInto(stock().edt_CN, "600111");
        QTest::keyClick(stock().edt_CN, Qt::Key_Return);
        // The first pick fills slot 5, the last free one. With all five filled, the second pick
        // replaces slot 1.
        EXPECT_EQ(codesShown(), (Codes{"002155", "000001", "600030", "600489", "600111"}));
        typeInto(stock().edt_CN, "000630");
        QTest::keyClick(stock().edt_CN, Qt::Key_Return);
        EXPECT_EQ(codesShown(), (Codes{"000630", "000001", "600030", "600489", "600111"}));
        QTest::keyClick(stock().edt_CN, Qt::Key_Escape);
    }, [&] { QTest::keyClick(program->frmMain->SGStock, Qt::Key_F2); });
    EXPECT_FALSE(stock().isVisible());
    EXPECT_EQ(savedCode(1), "002155") << "Escape saves nothing";
}

TEST_F(LookupWindows, CancelThenOkAsksBeforeSavingFiveEmptySlots) {
    // The menu item re-applies the watch list first, so the boxes show it.
    QAction* item = nullptr;
    // The top-level menus' items are searched for the one whose data is 51; if several match, the
    // last wins.
    for (QAction* menu : program->frmMain->menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (a->data().toInt() == 51) item = a;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("自 选  股"));
    whileOpen([&] {
        // The item re-applied the saved list, so slot 1 shows the shipped code. Cancel then leaves
        // the boxes emptied, as the next opening shows, while config.ini is untouched.
        EXPECT_EQ(codesShown()[0], "002155");
        stock().btnCancel->click();
    }, [&] { item->trigger(); });
    EXPECT_EQ(savedCode(1), "002155");
    // The answers are consumed front first. The first OK is answered Cancel, so nothing is saved;
    // the second is answered Ok, so the empty list is saved.
    std::vector<MessageAnswer> answers{MessageAnswer::Cancel, MessageAnswer::Ok};
    std::vector<std::string> asked;
    // The hook stands in for every message box until the previous one is put back after the dialog
    // closes.
    const MessageBoxHook previous = setMessageBoxHook([&](const MessageBoxRequest& r) {
        asked.push_back(r.text);
        const MessageAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    whileOpen([&] {
        EXPECT_EQ(codesShown(), Codes(5, "")) << "F2 does not re-apply: the emptied slots";
        stock().btnOK->click();
        EXPECT_TRUE(stock().isVisible()) << "asked, and not confirmed: the dialog stays";
        EXPECT_EQ(savedCode(1), "002155");
        stock().btnOK->click();
    }, [&] { QTest::keyClick(program->frmMain->SGStock, Qt::Key_F2); });
    setMessageBoxHook(previous);
    EXPECT_EQ(asked, std::vector<std::string>(2, TfrmStockModel::kEmptyWatchListQuestion));
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(savedCode(k), "") << k;
    // Row 2 is slot 1 of the quote grid, now empty after the save.
    EXPECT_EQ(program->model.quote.SGStock.cell(1, 2), "");
}

TEST_F(LookupWindows, ADigitOfTheMainKeyboardOpensTheWizardTheKeypadsDoesNot) {
    TfrmMain& w = *program->frmMain;
    // The same digit with the keypad modifier is ignored; only the main keyboard's digits open the
    // wizard.
    QTest::keyClick(w.SGStock, Qt::Key_0, Qt::KeypadModifier);
    EXPECT_FALSE(wizard().isVisible()) << "the numeric keypad opens nothing";

    QTest::keyClick(w.SGStock, Qt::Key_0);
    ASSERT_TRUE(wizard().isVisible());
    EXPECT_FALSE(wizard().isModal());
    EXPECT_EQ(wizard().windowTitle(), QStringLiteral("键盘精灵"));
    EXPECT_EQ(wizard().size(), QSize(192, 251));
    EXPECT_EQ(wizard().edt_CN->text(), QStringLiteral("0"));
    EXPECT_EQ(wizard().edt_CN->cursorPosition(), 1);
    // The wizard's frame sits 34 px in from the main window's right edge and 286 px above its
    // bottom. For a main frame of 0,0,1024×768 and a wizard frame width of w, its top-left is
    // (990−w, 482).
    const QRect main = w.frameGeometry();
    EXPECT_EQ(wizard().frameGeometry().topLeft(),
              QPoint(main.left() + main.width() - wizard().frameGeometry().width() - 34, main.top() + main.height() - 286));
    saveShot(wizard(), "keyboard-wizard.png");
    // JXCode yields "code=name" entries. The wizard's rows 1 onward hold them in the same order,
    // and row 0 is titles.
    const std::vector<std::string> expected = JXCode(program->stockModel.SGStock, "0");
    const TextGrid& shown = *wizard().VLE_CN->grid();
    ASSERT_EQ(shown.rowCount(), static_cast<int>(expected.size()) + 1);
    ASSERT_GT(expected.size(), 100u);
    for (int r = 1; r < shown.rowCount(); ++r) {
        EXPECT_TRUE(shown.cell(0, r).starts_with("0")) << shown.cell(0, r);
        EXPECT_EQ(std::string(shown.cell(0, r)) + "=" + std::string(shown.cell(1, r)), expected[static_cast<std::size_t>(r - 1)]);
    }

    // A result whose code is not six characters: nothing happens, the wizard stays.
    const TextGrid before = program->model.quote.SGStock;
    // A result whose code has five characters is put straight into the model, and syncFromModel
    // shows it. Enter on it must change nothing in the quote grid, which is then compared cell by
    // cell with the copy taken before.
    program->magicStockModel.VLE_CN = {"60003=中信"};
    program->magicStockModel.rememberedRow = 1;
    wizard().syncFromModel();
    QTest::keyClick(wizard().VLE_CN, Qt::Key_Return);
    EXPECT_TRUE(wizard().isVisible());
    for (int r = 0; r < before.rowCount(); ++r)
        for (int c = 0; c < before.columnCount(); ++c) ASSERT_EQ(program->model.quote.SGStock.cell(c, r), before.cell(c, r));

    // A letter types on; Down and Up move through the results from the search box; Enter
    // picks into the current row and closes the wizard.
    program->model.SGStockSelectCell(1, 4);
    typeInto(wizard().edt_CN, "600");
    ASSERT_GT(wizard().VLE_CN->grid()->rowCount(), 3);
    // Down, Down, Up moves the selection one row down from the first result, to result row 2. Its
    // code is remembered beforehand.
    const std::string second(wizard().VLE_CN->grid()->cell(0, 2));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) QTest::keyClick(wizard().edt_CN, key);
    EXPECT_EQ(wizard().edt_CN->text(), QStringLiteral("600")) << "the box keeps its text and focus";
    QTest::keyClick(wizard().edt_CN, Qt::Key_Return);
    EXPECT_FALSE(wizard().isVisible());
    EXPECT_EQ(program->model.quote.SGStock.cell(1, 4), second);
    QTest::keyClick(w.SGStock, Qt::Key_S);
    // Letters search too. "SFZ" puts 000001 first, and Enter picks it into the current row.
    typeInto(wizard().edt_CN, "SFZ");
    QTest::keyClick(wizard().edt_CN, Qt::Key_Return);
    EXPECT_FALSE(wizard().isVisible());
    EXPECT_EQ(program->model.quote.SGStock.cell(1, 4), "000001");
    EXPECT_EQ(program->model.quote.CurrentCode, "000001");
    // A wizard pick changes the quote grid and the current code only, not the watch list saved in
    // config.ini.
    EXPECT_EQ(savedCode(3), "600030") << "the saved watch list stays";

    QTest::keyClick(w.SGStock, Qt::Key_P);
    EXPECT_TRUE(wizard().isVisible());
    // The key that opens the wizard is typed into its box, here as lowercase.
    EXPECT_EQ(wizard().edt_CN->text(), QStringLiteral("p"));
    QTest::keyClick(wizard().edt_CN, Qt::Key_Escape);
    EXPECT_FALSE(wizard().isVisible());
}
