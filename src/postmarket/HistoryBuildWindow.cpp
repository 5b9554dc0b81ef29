// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryBuildWindow.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "HistoryBuildModel.h"
#include "MessageBox.h"
#include "QuoteClient.h"
#include "QuotePool.h"

// Both date boxes stop at yesterday, because a build's `to` must be a past day. The timer steps
// the model every 50 ms and refreshes the view after each step.
HistoryBuildWindow::HistoryBuildWindow(MainModel& main, const TfrmStockModel& directory, std::filesystem::path programFolder,
                                       TTDXManager& client, int connections, int interval, QWidget* parent)
    : QDialog(parent),
      m_main(main),
      m_directory(directory),
      m_folder(std::move(programFolder)),
      m_client(client),
      m_interval(interval) {
    setWindowTitle(QStringLiteral("建立资金历史"));
    resize(760, 460);
    const QDate today = QDate::currentDate();
    const HistoryRange range = DefaultHistoryRange(today);
    const auto dateBox = [this](const QDate& day, const QDate& latest) {
        auto* box = new QDateEdit(day, this);
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setMaximumDate(latest);
        return box;
    };
    dtpFrom = dateBox(range.from, today.addDays(-1));
    dtpTo = dateBox(range.to, today.addDays(-1));
    edtConnections = new QSpinBox(this);
    edtConnections->setRange(1, kMostConnections);
    edtConnections->setValue(connections);
    btnStart = new QPushButton(QStringLiteral("开始"), this);
    btnStop = new QPushButton(QStringLiteral("停止"), this);
    // Inside a dialog, Enter would otherwise press an auto-default button, so Enter in a date box
    // could start or stop a build.
    for (QPushButton* b : {btnStart, btnStop}) b->setAutoDefault(false);
    pbDays = new QProgressBar(this);
    pbDays->setRange(0, 100);
    labStatus = new QLabel(this);
    labStatus->setWordWrap(true);
    memLog = new QPlainTextEdit(this);
    memLog->setReadOnly(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("从"), this));
    top->addWidget(dtpFrom);
    top->addWidget(new QLabel(QStringLiteral("到"), this));
    top->addWidget(dtpTo);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("连接数"), this));
    top->addWidget(edtConnections);
    top->addStretch(1);
    top->addWidget(btnStart);
    top->addWidget(btnStop);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addWidget(pbDays);
    layout->addWidget(labStatus);
    layout->addWidget(memLog, 1);

    connect(btnStart, &QPushButton::clicked, this, [this] { startBuild(); });
    // cancel() does nothing on a finished build. Syncing right away re-enables the controls and
    // shows the stop message.
    connect(btnStop, &QPushButton::clicked, this, [this] {
        if (m_build) m_build->cancel();
        syncFromModel();
    });
    // Steps until the model reports it is finished, then stops the timer. The view is still synced
    // on that last tick, so the final lines and status are shown.
    connect(&m_step, &QTimer::timeout, this, [this] {
        if (m_build && !m_build->step()) m_step.stop();
        syncFromModel();
    });
    m_step.setInterval(50);
    syncFromModel();
}

HistoryBuildWindow::~HistoryBuildWindow() = default;

// Refuses while a started build is unfinished. Every start makes a new model, so counters and
// lines begin at zero. The log and m_linesShown are reset together, so syncFromModel() appends
// from the first line.
bool HistoryBuildWindow::startBuild() {
    if (m_build && !m_build->finished() && m_build->state() != HistoryBuildModel::State::Ready) return false;
    HistoryBuildModel::Options options;
    options.from = dtpFrom->date();
    options.to = dtpTo->date();
    options.connections = edtConnections->value();
    options.interval = m_interval;
    const auto tell = [](const std::string& what) {
        showMessageBox({"提示信息", what, MessageButtons::Ok, MessageIcon::Information});
        return false;
    };
    if (options.from > options.to) return tell("开始日期在结束日期之后");
    if (!m_client.Connected()) return tell("没有连接行情服务器: 请先登陆");
    m_build = std::make_unique<HistoryBuildModel>(m_main, m_directory, m_folder);
    m_linesShown = 0;
    memLog->clear();
    // A failed prepare drops the model, so the view goes back to the idle text before the box
    // explains why.
    if (const Status s = m_build->prepare(options); !s.isOk()) {
        m_build.reset();
        syncFromModel();
        return tell(s.message());
    }
    m_build->start(m_client);
    m_step.start();
    syncFromModel();
    return true;
}

// Dates, connections and Start are enabled only when no build is running, and Stop only while one
// is. Only lines not yet shown are appended, tracked by m_linesShown.
void HistoryBuildWindow::syncFromModel() {
    const HistoryBuildModel* b = m_build.get();
    const bool running = b && !b->finished();
    btnStart->setEnabled(!running);
    btnStop->setEnabled(running);
    for (QWidget* w : {static_cast<QWidget*>(dtpFrom), static_cast<QWidget*>(dtpTo), static_cast<QWidget*>(edtConnections)})
        w->setEnabled(!running);
    pbDays->setValue(b ? b->progressPercent() : 0);
    labStatus->setText(QString::fromStdString(b ? b->statusText() : HistoryBuildModel::kIdleText));
    for (; b && m_linesShown < b->lines().size(); ++m_linesShown)
        memLog->appendPlainText(QString::fromStdString(b->lines()[m_linesShown]));
}

// Cancelling a finished build does nothing. Stopping the timer keeps step() from running while the
// dialog closes.
void HistoryBuildWindow::done(int result) {
    // Closing stops the build: the day under way is not written.
    if (m_build) m_build->cancel();
    m_step.stop();
    syncFromModel();
    QDialog::done(result);
}
