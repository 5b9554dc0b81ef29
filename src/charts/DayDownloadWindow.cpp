// SPDX-License-Identifier: GPL-3.0-or-later
#include "DayDownloadWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "DayDownloadModel.h"

// Keeps the model and the connection by reference, so both must outlive the dialog. The timer is
// set up here but started only when the dialog is shown.
TfrmDataDL::TfrmDataDL(TfrmDataDLModel& model, TTDXManager& client, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_model(model), m_client(client) {
    setWindowTitle(QStringLiteral("盘后数据下载"));
    setFixedSize(424, 334);

    // Every widget is a child of the dialog, so Qt deletes them with it.
    memLog = new QPlainTextEdit(this);
    memLog->setReadOnly(true);
    memLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    DLProgress = new QProgressBar(this);
    DLProgress->setRange(0, 100);
    DLProgress->setTextVisible(false);
    btnDownLD = new QPushButton(QStringLiteral("下   载"), this);
    btnClose = new QPushButton(QStringLiteral("取   消"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDownLD);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memLog, 1);
    layout->addWidget(DLProgress);
    layout->addLayout(buttons);

    connect(btnDownLD, &QPushButton::clicked, this, [this] {
        btnDownLD->setEnabled(false);  // at once: the queuing lets the next click in
        m_model.btnDownLDClick(m_client);
        // The button's state then comes from the model, so a refused start (0) does not leave it
        // disabled when btnDownLDEnabled allows a click.
        syncFromModel();
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        close();
        // The model is told to stop only after the dialog has closed, so no more syncs reach the
        // widgets.
        m_model.btnCloseClick(m_client);
    });
    // The dialog polls the model every 100 ms instead of being told of each reply; showEvent
    // starts the polling and done stops it.
    connect(&m_sync, &QTimer::timeout, this, &TfrmDataDL::syncFromModel);
    m_sync.setInterval(100);
    // FormCreate clears the shared running flag when the dialog is built.
    m_model.FormCreate();
}

void TfrmDataDL::syncFromModel() {
    // Each tick copies the progress, the button's state and the whole log, whose lines are joined
    // with newlines.
    DLProgress->setValue(m_model.DLProgress);
    btnDownLD->setEnabled(m_model.btnDownLDEnabled());
    QString text;
    for (const std::string& line : m_model.memLog) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QString::fromStdString(line);
    }
    // Redrawn only when it changed, so the user can scroll and select in it meanwhile.
    if (text == m_shownLog) return;
    m_shownLog = text;
    memLog->setPlainText(text);
    // After a redraw the view jumps to the end, so the newest line shows.
    memLog->moveCursor(QTextCursor::End);
}

void TfrmDataDL::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the primary screen's free area; without a primary screen the dialog stays where
    // Qt placed it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Synced once at once, so the first frame shows the model's state instead of waiting a timer
    // beat.
    syncFromModel();
    m_sync.start();
}

void TfrmDataDL::done(int result) {
    // The timer stops before FormClose, so no tick reads the model while the download state ends.
    m_sync.stop();
    m_model.FormClose(m_client);
    QDialog::done(result);
}
