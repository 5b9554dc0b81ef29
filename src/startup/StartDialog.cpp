// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "GuiThread.h"
#include "MainModel.h"
#include "PanelWidget.h"

namespace {

// Builds the login dialog and keeps it in step with the model. The login click runs the whole
// connect sequence synchronously while events are processed, so a 50 ms timer copies the status
// text and both progress bars from MainModel's start state. The login button writes the combo's
// choice into TfrmStartModel before calling its btnLoginClick, and the dialog accepts whatever the
// result. Cancel rejects it, and a key press in the host list shows the model's hint. boldButton
// makes a parented button with a tooltip and a bold font.
QPushButton* boldButton(const char* caption, const char* hint, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setToolTip(QString::fromUtf8(hint));
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

}  // namespace

// CustomizeWindowHint with only WindowTitleHint gives a title bar and requests no close, minimise
// or maximise buttons.
TfrmStart::TfrmStart(TfrmStartModel& start, MainModel& model, TTDXManager& client, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_start(start),
      m_model(model),
      m_client(client) {
    setWindowTitle(QStringLiteral("登陆系统"));
    setFixedSize(358, 230);

    auto* box = new QGroupBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(new QLabel(QStringLiteral("选择服务器"), box));
    cmbHost = new QComboBox(box);
    // The dialog filters the combo's events, so its key presses reach eventFilter.
    cmbHost->installEventFilter(this);
    boxLayout->addWidget(cmbHost);

    btnLogin = boldButton(" 登   陆 ", "登陆系统", this);
    btnCancel = boldButton(" 取   消 ", "取消登陆", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnCancel);
    buttons->addStretch();

    InitProgress = new QProgressBar(this);
    InitProgress->setFixedHeight(20);
    InitProgress->setRange(0, 100);
    InitProgress->setTextVisible(false);
    downPB = new QProgressBar(this);
    downPB->setFixedHeight(17);
    downPB->setTextVisible(false);
    pnlWeb = new PanelWidget(this);
    pnlWeb->setCaption(kWebAddress);
    // As wide as the address and a margin each side; the status line takes the rest.
    pnlWeb->setFixedWidth(pnlWeb->fontMetrics().horizontalAdvance(pnlWeb->caption()) + 16);
    pnlWeb->setBackgroundColor(palette().color(QPalette::Window));
    pnl_1 = new PanelWidget(this);
    pnl_1->setBevel(PanelWidget::Bevel::Lowered);
    pnl_1->setFontColor(Qt::red);
    pnl_1->setBackgroundColor(palette().color(QPalette::Window));
    auto* strip = new QHBoxLayout;
    strip->setSpacing(0);
    strip->addWidget(pnlWeb);
    strip->addWidget(pnl_1, 1);
    auto* stripHolder = new QWidget(this);
    stripHolder->setFixedHeight(20);
    stripHolder->setLayout(strip);
    strip->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    layout->addStretch();
    layout->addWidget(InitProgress);
    layout->addWidget(downPB);
    layout->addWidget(stripHolder);
    // The bottom margin is 0, so the status strip sits on the dialog's lower edge.
    layout->setContentsMargins(8, 8, 8, 0);

    connect(btnLogin, &QPushButton::clicked, this, &TfrmStart::btnLoginClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmStart::btnCancelClick);
    // The model changes while the connect sequence lets events run; the view follows it.
    connect(&m_sync, &QTimer::timeout, this, &TfrmStart::syncFromModel);
    // The timer keeps running while the login click is inside the model, which is when the
    // progress changes.
    m_sync.start(50);
    showServers();
}

void TfrmStart::showServers() {
    cmbHost->clear();
    for (const ServerEntry& s : m_start.servers) cmbHost->addItem(QString::fromStdString(s.label));
    // An index of -1 leaves the pick-list with no selection.
    cmbHost->setCurrentIndex(m_start.cmbHostIndex);
}

void TfrmStart::syncFromModel() {
    pnl_1->setCaption(m_model.start.pnl_1);
    InitProgress->setValue(m_model.start.InitProgress);
    // The bar counts in kibibytes, so that archives beyond 2 GiB could not overflow it.
    downPB->setMaximum(static_cast<int>(std::max<std::int64_t>(1, m_model.start.downPBMax / 1024)));
    downPB->setValue(static_cast<int>(m_model.start.downPBPosition / 1024));
}

void TfrmStart::btnLoginClick() {
    m_start.cmbHostIndex = cmbHost->currentIndex();
    // The button is disabled because events keep running during the click, and a second click
    // would otherwise start another login.
    btnLogin->setEnabled(false);
    m_start.btnLoginClick(m_model, m_client);
    btnLogin->setEnabled(true);
    // A last sync shows the final status before the dialog closes.
    syncFromModel();
    accept();
}

void TfrmStart::btnCancelClick() {
    reject();
    ProcessMessages();
}

bool TfrmStart::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on, so the key press also reaches the combo as usual.
    if (watched == cmbHost && event->type() == QEvent::KeyPress) {
        m_start.cmbHostKeyPress(m_model);
        syncFromModel();
    }
    return QDialog::eventFilter(watched, event);
}
