// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallerProgram.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

#include "MessageBox.h"

namespace {
// Each path shown in or handed to Qt goes through here, built from the path's native narrow
// string.
QString qt(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
}  // namespace

InstallerProgram::InstallerProgram(PayloadSource payload, TfrmStart::Timing timing) : model(std::move(payload)) {
    // The four hooks start as the real desktop, process, dialog and exit calls; because every page
    // action calls them through these members, assigning other functions after construction
    // changes what a click opens, starts or ends.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    startProgram = [](const QString& program, const QString& folder) {
        return QProcess::startDetached(program, {}, folder);
    };
    pickFolder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    };
    // std::_Exit skips static destructors, atexit handlers and Qt's shutdown, so all C streams are
    // flushed first or their buffered output would be lost.
    terminateProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };

    QCoreApplication::setApplicationName(QString::fromUtf8(kInstallerAppTitle));
    frmStart = std::make_unique<TfrmStart>(timing);
    frmStep_0 = std::make_unique<TfrmStep_0>();
    model.BuildPayloadTable();
    frmStep_4 = std::make_unique<TfrmStep_4>();
    frmStep_3 = std::make_unique<TfrmStep_3>();
    // The field starts from the model's path; install() reads the field back, so whatever the user
    // edits or picks here is what the copy uses.
    frmStep_3->edtPath->setText(qt(model.edtPath));
    frmStep_1 = std::make_unique<TfrmStep_1>();
    frmStep_2 = std::make_unique<TfrmStep_2>();
    frmStep_5 = std::make_unique<TfrmStep_5>();
    frmStep_6 = std::make_unique<TfrmStep_6>();

    // The links open the web site and turn purple once it opened.
    const auto siteLink = [this](LinkLabel* label) {
        // The connection's context is the label itself, so it goes away with the label; the label
        // turns visited only when openUrl reports success.
        QObject::connect(label, &LinkLabel::clicked, label, [this, label] {
            if (openUrl(QUrl(QString::fromUtf8(kSiteUrl)))) label->setVisited(true);
        });
    };
    for (int n = 0; n <= 6; ++n) {
        page(n)->onCloseRequest = [this](StepPage& from) { closeRequested(from); };
        siteLink(page(n)->linkHome);
    }
    siteLink(frmStep_0->labTitle());
    const auto link = [this](QPushButton* button, StepPage& from, StepPage& to) {
        QObject::connect(button, &QPushButton::clicked, &from, [this, &from, &to] { goTo(from, to); });
    };
    link(frmStep_0->btnNext, *frmStep_0, *frmStep_1);
    link(frmStep_1->btnBack, *frmStep_1, *frmStep_0);
    link(frmStep_1->btnNext, *frmStep_1, *frmStep_2);
    link(frmStep_2->btnBack, *frmStep_2, *frmStep_1);
    link(frmStep_2->btnNext, *frmStep_2, *frmStep_3);
    link(frmStep_3->btnBack, *frmStep_3, *frmStep_2);
    link(frmStep_3->btnNext, *frmStep_3, *frmStep_4);
    link(frmStep_4->btnBack, *frmStep_4, *frmStep_3);
    QObject::connect(frmStep_3->btnFld, &QPushButton::clicked, frmStep_3.get(), [this] { browse(); });
    // Step 4's Next does not install directly: it disables step 5's Back and Next, starts
    // InstallTimer and shows step 5, so install() runs from the timer's timeout once the page is
    // on screen instead of inside the click.
    QObject::connect(frmStep_4->btnNext, &QPushButton::clicked, frmStep_4.get(), [this] {
        frmStep_5->btnBack->setEnabled(false);
        frmStep_5->btnNext->setEnabled(false);
        frmStep_5->InstallTimer.start();
        goTo(*frmStep_4, *frmStep_5);
    });
    QObject::connect(&frmStep_5->InstallTimer, &QTimer::timeout, frmStep_5.get(), [this] { install(); });
    QObject::connect(frmStep_6->btnFinish, &QPushButton::clicked, frmStep_6.get(), [this] { finish(); });
}

void InstallerProgram::start() {
    frmStart->HideTimer.start();
    frmStart->hide();
    frmStep_0->show();
}

// Maps 0 to 6 to the pages in step order, whatever order the members are declared in; any other
// number gives nullptr.
StepPage* InstallerProgram::page(int n) const {
    StepPage* const pages[] = {frmStep_0.get(), frmStep_1.get(), frmStep_2.get(), frmStep_3.get(),
                               frmStep_4.get(), frmStep_5.get(), frmStep_6.get()};
    return n >= 0 && n <= 6 ? pages[n] : nullptr;
}

// Scans from page 0, so if two pages are visible at once the lower number is reported.
int InstallerProgram::visiblePage() const {
    for (int n = 0; n <= 6; ++n)
        if (page(n)->isVisible()) return n;
    return -1;
}

void InstallerProgram::goTo(StepPage& from, StepPage& to) {
    // Showing the target before hiding the source means both are visible for a moment, which
    // visiblePage resolves to the lower number.
    to.show();
    from.hide();
}

void InstallerProgram::closeRequested(StepPage& from) {
    // On the last page, closing counts as finishing: the chosen finish steps run and the process
    // ends without asking.
    if (from.page() == 6) {
        finish();
        return;
    }
    const MessageAnswer answer =
        showMessageBox({"提示信息!", "确认退出安装吗?", MessageButtons::OkCancel, MessageIcon::Information});
    // Ok ends the process at once with -1; Cancel returns and the page stays open.
    if (answer == MessageAnswer::Ok) terminateProcess(-1);
}

void InstallerProgram::browse() {
    // A cancelled dialog returns an empty string, which reaches FieldAfterPicking as an empty
    // path.
    const std::filesystem::path chosen =
        pickFolder(frmStep_3.get(), QStringLiteral("请选择安装路径:"), qt(InstallModel::PickerStart())).toStdString();
    frmStep_3->edtPath->setText(qt(InstallModel::FieldAfterPicking(chosen)));
}

void InstallerProgram::install() {
    // The timer is stopped first because the copy pumps events through PumpFor; a still-running
    // timer could fire again inside that nested loop and start a second copy.
    frmStep_5->InstallTimer.stop();
    model.edtPath = frmStep_3->edtPath->text().toStdString();
    model.desktopShortcut = frmStep_4->chkDesktop->isChecked();
    model.quickLaunchShortcut = frmStep_4->chkQuickLaunch->isChecked();
    InstallModel::Progress progress;
    progress.bar = [this](int value) { frmStep_5->pbar_1->setValue(value); };
    progress.detail = [this](const std::string& line) { frmStep_5->mem_1->appendPlainText(QString::fromStdString(line)); };
    progress.pause = PumpFor;
    // After a failure the page stays with its buttons disabled; the close box still asks.
    if (!model.Copy(progress).isOk()) return;
    frmStep_5->btnNext->setEnabled(true);
    // Lets the re-enabled Next button and the final bar value paint before the page switches.
    QCoreApplication::processEvents();
    goTo(*frmStep_5, *frmStep_6);
}

void InstallerProgram::finish() {
    model.runNow = frmStep_6->chkRun->isChecked();
    model.openSite = frmStep_6->chkSite->isChecked();
    const InstallModel::FinishSteps steps = model.Finish();
    // An empty run path starts nothing; otherwise the program starts with its own folder as
    // working directory.
    if (!steps.run.empty()) startProgram(qt(steps.run), qt(steps.run.parent_path()));
    if (steps.openSite) openUrl(QUrl(QString::fromUtf8(kSiteUrl)));
    if (steps.thank) showMessageBox({"安装成功!", "感谢您对我们的支持!", MessageButtons::Ok, MessageIcon::Information});
    frmStep_6->hide();
    // The exit code is -1 here too, after a successful install.
    terminateProcess(-1);
}
