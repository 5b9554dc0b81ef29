// SPDX-License-Identifier: GPL-3.0-or-later
// The installer's wizard on the offscreen platform, over the payload this build made.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include "InstallerProgram.h"
#include "MessageBox.h"
#include "TemporaryHome.h"
#include "../support/BuildPaths.h"
#include "../support/ScriptedServer.h"

namespace fs = std::filesystem;

namespace {

// The fixture redirects both the home and TMPDIR into the temporary folder, and TearDown restores
// the TMPDIR value saved here. The message box hook is installed before the program is built, so
// any box is recorded and answered with answer.
class InstallerWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        home = UseTemporaryHome(root);
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QByteArray::fromStdString(root.path().toStdString()));
        previous = setMessageBoxHook([this](const MessageBoxRequest& r) {
            asked.push_back(r);
            return answer;
        });
        // Opening links, starting programs and ending the process are replaced by recorders, so
        // the tests only inspect the lists. start() then brings up the first page.
        program = std::make_unique<InstallerProgram>(FolderPayload(BuildPath(PAYLOAD_DIR).toStdString()), TfrmStart::Timing{0, 0, 0});
        program->openUrl = [this](const QUrl& url) {
            opened.push_back(url.toString());
            return openSucceeds;
        };
        program->startProgram = [this](const QString& p, const QString&) {
            started.push_back(p);
            return true;
        };
        program->terminateProcess = [this](int code) { exitCodes.push_back(code); };
        program->start();
    }
    void TearDown() override {
        setMessageBoxHook(previous);
        qputenv("TMPDIR", previousTemp);
    }

    // A click on a hidden or disabled button would silently do nothing, hence the check. The
    // ASSERT ends only this helper, not the calling test.
    void click(QPushButton* button) {
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Saves the page as installer-page-<page><suffix>.png in the screenshot folder, which is made
    // first if missing.
    void shoot(int page, const QString& suffix = {}) {
        QDir().mkpath(BuildPath(SCREENSHOT_DIR));
        program->page(page)->grab().save((BuildPath(SCREENSHOT_DIR) + QStringLiteral("/installer-page-%1%2.png")).arg(page).arg(suffix));
    }
    fs::path target() const { return fs::path(root.path().toStdString()) / "target"; }

    QTemporaryDir root;
    fs::path home;
    MessageBoxHook previous;
    QByteArray previousTemp;
    MessageAnswer answer = MessageAnswer::Ok;
    bool openSucceeds = true;
    std::vector<MessageBoxRequest> asked;
    std::vector<QString> opened, started;
    std::vector<int> exitCodes;
    std::unique_ptr<InstallerProgram> program;
};

// The buttons are gathered in back, next, cancel order, and null ones are skipped, so the finish
// page yields a single text.
std::vector<std::string> buttonTexts(const StepPage& page) {
    std::vector<std::string> texts;
    for (const QPushButton* b : {page.btnBack, page.btnNext, page.btnCancel})
        if (b) texts.push_back(b->text().toStdString());
    return texts;
}

}  // namespace

TEST_F(InstallerWindows, ThePagesFollowInOrderAndTheCopyFillsItsLog) {
    const std::vector<std::vector<std::string>> buttons = {
        {"开始(S)", "取消"}, {"<上一步(B)", "我同意(A)", "取消"}, {"<上一步(B)", "下一步(N)", "取消"},
        {"<上一步(B)", "下一步(N)", "取消"}, {"<上一步(B)", "下一步(N)", "取消"}, {"<上一步(B)", "下一步(N)", "取消"},
        {"完成"}};
    // All seven pages share the title and the fixed 497 by 351 size, and each has the home link.
    for (int n = 0; n <= 6; ++n) {
        StepPage& page = *program->page(n);
        EXPECT_EQ(page.windowTitle(), QStringLiteral("Vexlora股票资金分析系统 V2.0.0.1  安装程序"));
        EXPECT_EQ(page.size(), QSize(497, 351)) << n;
        EXPECT_EQ(buttonTexts(page), buttons[n]) << n;
        EXPECT_EQ(page.linkHome->text(), QStringLiteral("访问官方主页"));
    }
    EXPECT_EQ(program->visiblePage(), 0);
    // The splash is already hidden, since its timing is all zeros.
    EXPECT_FALSE(program->frmStart->isVisible());
    shoot(0);
    click(program->frmStep_0->btnNext);
    EXPECT_EQ(program->visiblePage(), 1);
    click(program->frmStep_1->btnBack);
    EXPECT_EQ(program->visiblePage(), 0);
    click(program->frmStep_0->btnNext);
    shoot(1);
    click(program->frmStep_1->btnNext);
    shoot(2);
    click(program->frmStep_2->btnNext);
    EXPECT_EQ(program->visiblePage(), 3);
    // The folder page starts filled with ~/.local/share under the temporary home.
    EXPECT_EQ(program->frmStep_3->edtPath->text().toStdString(), (home / ".local/share").string());
    program->frmStep_3->resize(700, 400);  // the one page that can grow
    EXPECT_EQ(program->frmStep_3->size(), QSize(700, 400));
    program->frmStep_3->resize(QGuiApplication::primaryScreen()->availableSize());
    shoot(3, QStringLiteral("-screen"));
    program->frmStep_3->edtPath->setText(QString::fromStdString(target().string()));
    shoot(3);
    click(program->frmStep_3->btnNext);
    EXPECT_EQ(program->visiblePage(), 4);
    // The desktop shortcut is ticked by default, the start-menu box is disabled, and quick launch
    // is off. Going back and forward again must not change that.
    EXPECT_TRUE(program->frmStep_4->chkDesktop->isChecked());
    EXPECT_FALSE(program->frmStep_4->chkStartMenu->isEnabled());
    EXPECT_FALSE(program->frmStep_4->chkQuickLaunch->isChecked());
    shoot(4);
    click(program->frmStep_4->btnBack);
    click(program->frmStep_3->btnNext);
    click(program->frmStep_4->btnNext);

    TfrmStep_5& copying = *program->frmStep_5;
    EXPECT_EQ(program->visiblePage(), 5);
    // All three buttons stay disabled while the copy runs.
    for (QPushButton* b : {copying.btnBack, copying.btnNext, copying.btnCancel}) EXPECT_FALSE(b->isEnabled());
    // The copy runs while the events are pumped. Waiting for eight lines puts a partly filled log
    // in the screenshot, and each wait gives up after 30 seconds.
    ASSERT_TRUE(pumpUntil([&] { return copying.mem_1->blockCount() >= 8; }, 30000));
    shoot(5);
    ASSERT_TRUE(pumpUntil([&] { return program->visiblePage() == 6; }, 30000));
    EXPECT_FALSE(copying.btnBack->isEnabled());
    EXPECT_EQ(copying.pbar_1->value(), 100);
    const QStringList lines = copying.mem_1->toPlainText().split(QLatin1Char('\n'));
    // One line per payload file, in table order, from uninstall to tdxsim.
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines.front().toStdString(), (target() / "vexlora" / "uninstall").string());
    EXPECT_EQ(lines.back().toStdString(), (target() / "vexlora" / "tdxsim").string());
    EXPECT_TRUE(fs::exists(home / "Desktop" / "Vexlora.desktop"));
    EXPECT_TRUE(fs::exists(target() / "vexlora" / "InsLog.log"));
    shoot(6);

    // Neither box ticked: the thank-you message, then the end with -1.
    program->frmStep_6->chkSite->setChecked(false);
    // chkRun starts unticked and chkSite ticked, so unticking the site leaves neither.
    click(program->frmStep_6->btnFinish);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "安装成功!");
    EXPECT_EQ(asked[0].text, "感谢您对我们的支持!");
    EXPECT_TRUE(opened.empty() && started.empty());
    EXPECT_EQ(exitCodes, std::vector<int>{-1});
}

TEST_F(InstallerWindows, TheFinishPageStartsTheProgramAndOpensTheSiteWithoutThanks) {
    // The finish page is shown without a copy, so the program path comes from the folder page's
    // default text.
    program->model.mainProgramName = "tikvane";
    program->frmStep_6->show();
    program->frmStep_6->chkRun->setChecked(true);
    program->frmStep_6->close();  // the close box finishes as "完成" does
    // chkSite is ticked by default, so the site opens as well, and with either box ticked no
    // thank-you box appears.
    EXPECT_EQ(started, std::vector<QString>{QString::fromStdString((home / ".local/share/vexlora/tikvane").string())});
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("https://www.vexlora.example")});
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(exitCodes, std::vector<int>{-1});
}

TEST_F(InstallerWindows, CancelAsksAndOkEndsWithMinusOneInstallingNothing) {
    answer = MessageAnswer::Cancel;
    // With the box answered Cancel, nothing ends and the first page stays.
    click(program->frmStep_0->btnCancel);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "提示信息!");
    EXPECT_EQ(asked[0].text, "确认退出安装吗?");
    EXPECT_EQ(asked[0].buttons, MessageButtons::OkCancel);
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_EQ(program->visiblePage(), 0);
    answer = MessageAnswer::Ok;
    // With the box answered Ok, closing the window asks the same question and ends with -1. The
    // 200 ms pump afterwards shows that nothing was written later either.
    program->frmStep_0->close();
    EXPECT_EQ(exitCodes, std::vector<int>{-1});
    pumpFor(200);
    EXPECT_FALSE(fs::exists(home / ".local"));
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(InstallerWindows, TheFolderPickerPutsTheDefaultBackOnCancel) {
    const fs::path fallback = home / ".local/share";
    std::vector<QString> starts;
    QString choice = QStringLiteral("/srv/apps");
    // The picker is given PickerStart as its start, not the field's text: starts[1] is empty while
    // the field still shows /srv/apps.
    program->pickFolder = [&](QWidget*, const QString& title, const QString& start) {
        EXPECT_EQ(title, QStringLiteral("请选择安装路径:"));
        starts.push_back(start);
        return choice;
    };
    TfrmStep_3& page = *program->frmStep_3;
    page.show();
    click(page.btnFld);
    EXPECT_EQ(page.edtPath->text(), choice);
    // Cancelled while the default folder does not exist: no preselection, an empty field.
    choice.clear();
    click(page.btnFld);
    EXPECT_TRUE(starts[1].isEmpty());
    EXPECT_TRUE(page.edtPath->text().isEmpty());
    // Cancelled once it exists: the default folder, preselected, comes back.
    fs::create_directories(fallback);
    // Once the default folder exists, a cancelled pick brings it back and it is also offered as
    // the start.
    click(page.btnFld);
    EXPECT_EQ(starts[2].toStdString(), fallback.string());
    EXPECT_EQ(page.edtPath->text().toStdString(), fallback.string());
}

TEST_F(InstallerWindows, AnEmptyTargetFolderIsRefused) {
    program->frmStep_0->hide();
    program->frmStep_3->edtPath->clear();
    program->frmStep_4->show();
    // Next on page 4 starts the copy with the empty field. Page 5 shows only the refusal, keeps
    // Next disabled and creates nothing.
    click(program->frmStep_4->btnNext);
    TfrmStep_5& copying = *program->frmStep_5;
    ASSERT_TRUE(pumpUntil([&] { return !copying.mem_1->toPlainText().isEmpty(); }, 10000));
    EXPECT_EQ(copying.mem_1->toPlainText(), QStringLiteral("没有指定目标文件夹"));
    EXPECT_EQ(program->visiblePage(), 5);
    EXPECT_FALSE(copying.btnNext->isEnabled());
    EXPECT_FALSE(fs::exists(home / ".local"));
}

TEST_F(InstallerWindows, TheLinkTurnsPurpleOnlyWhenTheSiteOpened) {
    LinkLabel& link = *program->frmStep_0->linkHome;
    const QPoint middle = link.rect().center();
    openSucceeds = false;
    // openUrl reporting failure leaves the link unvisited. The title label is a link of its own
    // with its own visited state.
    QTest::mouseClick(&link, Qt::LeftButton, {}, middle);
    EXPECT_FALSE(link.visited());
    openSucceeds = true;
    QTest::mouseClick(program->frmStep_0->labTitle(), Qt::LeftButton, {}, program->frmStep_0->labTitle()->rect().center());
    EXPECT_TRUE(program->frmStep_0->labTitle()->visited());
    QTest::mouseClick(&link, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(link.visited());
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(128, 0, 128));
    // Every attempt is counted, the failed one included.
    EXPECT_EQ(opened.size(), 3u);
}

TEST(InstallerSplash, TakesThePictureFromTheTemporaryFolderAndDeletesIt) {
    QTemporaryDir temp;
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString given = temp.filePath(QStringLiteral("install.bmp"));
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(given, "BMP"));
    // The splash takes install.bmp from TMPDIR, keeps its picture and deletes the file. The window
    // stays 592 by 120 whatever the picture's size, and a splash made once the file is gone falls
    // back to its built-in 592 by 120 picture.
    TfrmStart splash({0, 0, 2000});
    EXPECT_EQ(splash.picture().size(), QSize(40, 10));
    EXPECT_FALSE(QFile::exists(given));
    EXPECT_EQ(splash.size(), QSize(592, 120));
    TfrmStart builtIn({0, 0, 2000});
    EXPECT_EQ(builtIn.picture().size(), QSize(592, 120));
    qputenv("TMPDIR", previousTemp);
}
