// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "InstallModel.h"
#include "InstallerPages.h"
#include "InstallerSplash.h"

// The installer with its windows: the splash, then the seven pages over one InstallModel.
// The outside world goes through the hooks, so tests see what it would start or open.
class InstallerProgram {
public:
    InstallerProgram(PayloadSource payload, TfrmStart::Timing timing = {});

    // Starts the splash's hide timer, hides it and shows the welcome page.
    void start();

    InstallModel model;
    std::unique_ptr<TfrmStart> frmStart;
    std::unique_ptr<TfrmStep_0> frmStep_0;
    std::unique_ptr<TfrmStep_4> frmStep_4;
    std::unique_ptr<TfrmStep_3> frmStep_3;
    std::unique_ptr<TfrmStep_1> frmStep_1;
    std::unique_ptr<TfrmStep_2> frmStep_2;
    std::unique_ptr<TfrmStep_5> frmStep_5;
    std::unique_ptr<TfrmStep_6> frmStep_6;

    StepPage* page(int n) const;
    // The page on show, or -1.
    int visiblePage() const;

    std::function<bool(const QUrl&)> openUrl;
    std::function<bool(const QString& program, const QString& folder)> startProgram;
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> pickFolder;
    std::function<void(int code)> terminateProcess;

private:
    void goTo(StepPage& from, StepPage& to);
    void closeRequested(StepPage& page);
    void browse();
    void install();
    void finish();
};
