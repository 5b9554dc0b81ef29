// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

// The installer's seven pages, each a window of its own (497 × 351 client, centred). A
// page only shows what it is given and reports what the user does; InstallerProgram moves
// between them and runs the copy on the model.

// The blue link "访问官方主页" (and the welcome page's title): purple once the site opened.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, QWidget* parent);
    void setVisited(bool visited);
    bool visited() const { return m_visited; }
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();
    bool m_visited = false;
    QString m_style;
};

class StepPage : public QDialog {
    Q_OBJECT
public:
    // Pages 1–5 have the white header strip; pages 0 and 6 the picture on the left.
    StepPage(int page, const QString& bold, const QString& subtitle, bool resizable);

    int page() const { return m_page; }
    LinkLabel* linkHome = nullptr;  // 访问官方主页
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;

    // The close box and "取消" ask this; returns whether the page may close.
    std::function<void(StepPage&)> onCloseRequest;

protected:
    QWidget* body() const { return m_body; }
    LinkLabel* bigTitle = nullptr;  // pages 0 and 6
    void addButtons(const QString& back, const QString& next, const QString& cancel);
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape: the same question as the close box

private:
    int m_page;
    QWidget* m_body = nullptr;
};

class TfrmStep_0 : public StepPage {
    Q_OBJECT
public:
    TfrmStep_0();
    LinkLabel* labTitle() const { return bigTitle; }
};

class TfrmStep_1 : public StepPage {
    Q_OBJECT
public:
    TfrmStep_1();
    QPlainTextEdit* memTerms = nullptr;
};

class TfrmStep_2 : public StepPage {
    Q_OBJECT
public:
    TfrmStep_2();
    QTreeWidget* tvComponents = nullptr;
};

class TfrmStep_3 : public StepPage {
    Q_OBJECT
public:
    TfrmStep_3();
    QLineEdit* edtPath = nullptr;
    QPushButton* btnFld = nullptr;
};

class TfrmStep_4 : public StepPage {
    Q_OBJECT
public:
    TfrmStep_4();
    QCheckBox* chkDesktop = nullptr;
    QCheckBox* chkStartMenu = nullptr;
    QCheckBox* chkQuickLaunch = nullptr;
};

class TfrmStep_5 : public StepPage {
    Q_OBJECT
public:
    TfrmStep_5();
    QProgressBar* pbar_1 = nullptr;
    QPlainTextEdit* mem_1 = nullptr;
    QTimer InstallTimer;
};

class TfrmStep_6 : public StepPage {
    Q_OBJECT
public:
    TfrmStep_6();
    QCheckBox* chkRun = nullptr;
    QCheckBox* chkSite = nullptr;
    QPushButton* btnFinish = nullptr;
};
