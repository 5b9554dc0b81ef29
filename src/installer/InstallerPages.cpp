// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallerPages.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "InstallModel.h"
#include "Pictures.h"

namespace {

// The page's client size. Resizable pages take it as their minimum and starting size, fixed pages
// as their only size. It also centres each page on the primary screen and sets the side picture's
// height (351 - 50 = 301).
constexpr int kClientWidth = 497;
constexpr int kClientHeight = 351;

// A sunken horizontal rule. It separates the header from the body and the body from the button
// row.
QFrame* etchedLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

QPlainTextEdit* readOnlyText(const QString& text, QWidget* parent) {
    auto* box = new QPlainTextEdit(text, parent);
    box->setReadOnly(true);
    return box;
}

// Shown on the welcome page, joined one item a line.
const char* const kFeatures[] = {"功能支持：",
                                 "1.支持跟踪两市所有A股及大盘指数；",
                                 "2.买卖信号量及操作信息提示；",
                                 "3.盘中实时资金流向分析；",
                                 "4.盘中个股实时资金流向及大单分析；",
                                 "5.盘后个股资金流向及大单分析；",
                                 "6.超大户、大户、中户、散户资金实时追踪；",
                                 "7.个股各时段资金实时统计及复盘分析；",
                                 "8.选股之牛股挖掘功能;",
                                 "9.快速对比分析功能，两市强弱个股一览无遗；",
                                 "10.窗口精灵系统工具，上班炒股也无后顾之忧；",
                                 "......"};

// Shown read-only on the licence page; its text is not checked or stored anywhere.
const char* const kTerms =
    "Vexlora股票资金分析系统 使用条款\n\n"
    "1. 本软件是自由软件，您可以依照 GNU 通用公共许可证第 3 版或（由您选择）任何更新的版本"
    "复制、修改和分发它。\n\n"
    "2. 本软件按“现状”提供，不附带任何明示或暗示的担保，包括但不限于适销性和特定用途适用性的担保。\n\n"
    "3. 软件显示的行情和资金流向数据来自您所连接的行情服务器和数据服务器，本软件不保证其准确、"
    "完整和及时。\n\n"
    "4. 软件给出的买卖信号、趋势点评和选股结果只是按固定规则对数据的计算，不构成任何投资建议。"
    "股市有风险，投资须谨慎；您依据本软件作出的任何决定及其后果由您自己承担。\n\n"
    "5. 本软件只在安装文件夹、您的应用程序菜单和桌面中写入文件，不修改系统设置。\n";

// Used twice on the licence page: as the header's subtitle and again as the label above the terms.
const QString kReadTerms = QStringLiteral("在安装本软件之前，请仔细阅读下面的使用条款。");

}  // namespace

// Looks like a hyperlink from the start: a pointing-hand cursor, and restyle gives it blue
// underlined text.
LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    restyle();
}

void LinkLabel::setVisited(bool visited) {
    m_visited = visited;
    restyle();
}

// Sets blue (0,0,255) before a visit and purple (128,0,128) after, and underlines the font. Each
// call reapplies the whole look, so any colour or underline changed by hand is overwritten.
void LinkLabel::restyle() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, m_visited ? QColor(128, 0, 128) : QColor(0, 0, 255));
    setPalette(colours);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

// Emits clicked only when the left button is released inside the label, so a press dragged off it
// does nothing. The base handler still runs either way.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(event);
}

// Builds the common frame. An outer vertical layout holds either a side picture with a large title
// (pages 0 and 6) or a white 60-pixel header with title, subtitle and picture (every other page).
// Then come the body widget, an etched rule, and a bottom row holding the home-page link and a
// stretch. Each page fills body() and then calls addButtons.
StepPage::StepPage(int page, const QString& bold, const QString& subtitle, bool resizable) : m_page(page) {
    setWindowTitle(QString::fromUtf8(kInstallerTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | (resizable ? Qt::WindowMaximizeButtonHint : Qt::WindowFlags()));
    if (resizable) {
        setMinimumSize(kClientWidth, kClientHeight);
        resize(kClientWidth, kClientHeight);
    } else {
        setFixedSize(kClientWidth, kClientHeight);
    }
    // Centres by the constant size rather than the widget's actual size, at construction only.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new QWidget(this);
    const bool sidePicture = page == 0 || page == 6;
    if (sidePicture) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* picture = new QLabel(this);
        picture->setPixmap(QPixmap::fromImage(SidePicture(kClientHeight - 50)));
        picture->setFixedWidth(176);
        picture->setAlignment(Qt::AlignTop);
        row->addWidget(picture);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(14, 14, 14, 8);
        bigTitle = new LinkLabel(bold, this);
        QFont large = bigTitle->font();
        large.setPixelSize(20);
        large.setBold(true);
        bigTitle->setFont(large);
        bigTitle->setWordWrap(true);
        // Undoes the link look for page 6 after it was applied. A later setVisited on this title
        // would run restyle and bring back the blue and the underline.
        if (page == 6) {  // a plain title; only the welcome page's is a link
            bigTitle->setCursor(Qt::ArrowCursor);
            QPalette black = bigTitle->palette();
            black.setColor(QPalette::WindowText, Qt::black);
            bigTitle->setPalette(black);
            large.setUnderline(false);
            bigTitle->setFont(large);
        }
        column->addWidget(bigTitle);
        column->addSpacing(10);
        column->addWidget(m_body, 1);
        row->addLayout(column, 1);
        outer->addLayout(row, 1);
    } else {
        auto* header = new QWidget(this);
        header->setFixedHeight(60);
        header->setAutoFillBackground(true);
        QPalette white = header->palette();
        white.setColor(QPalette::Window, Qt::white);
        white.setColor(QPalette::WindowText, Qt::black);
        header->setPalette(white);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(14, 6, 8, 6);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(bold, header);
        QFont boldFont = title->font();
        boldFont.setBold(true);
        title->setFont(boldFont);
        texts->addWidget(title);
        auto* sub = new QLabel(subtitle, header);
        sub->setContentsMargins(12, 0, 0, 0);
        texts->addWidget(sub);
        headerRow->addLayout(texts, 1);
        auto* picture = new QLabel(header);
        picture->setPixmap(QPixmap::fromImage(HeaderPicture()));
        headerRow->addWidget(picture);
        outer->addWidget(header);
        outer->addWidget(etchedLine(this));
        auto* bodyBox = new QVBoxLayout;
        bodyBox->setContentsMargins(24, 10, 24, 6);
        bodyBox->addWidget(m_body, 1);
        outer->addLayout(bodyBox, 1);
    }
    // The bottom row must stay the last item added to the outer layout, because addButtons finds
    // it as the layout's last item.
    outer->addWidget(etchedLine(this));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 12, 10);
    linkHome = new LinkLabel(QStringLiteral("访问官方主页"), this);
    bottom->addWidget(linkHome);
    bottom->addStretch(1);
    outer->addLayout(bottom);
}

// An empty text makes no button and leaves that pointer null, so callers must check before use.
// Next is the default button, so Enter presses it. Auto-default is off on every button, so focus
// never moves the default. Cancel goes through close() and so reaches closeEvent.
void StepPage::addButtons(const QString& back, const QString& next, const QString& cancel) {
    auto* bottom = static_cast<QHBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout());
    const auto add = [&](const QString& text) -> QPushButton* {
        if (text.isEmpty()) return nullptr;
        auto* button = new QPushButton(text, this);
        button->setMinimumWidth(80);
        button->setAutoDefault(false);
        bottom->addWidget(button);
        return button;
    };
    btnBack = add(back);
    btnNext = add(next);
    if (btnNext) btnNext->setDefault(true);
    // The gap is added only when a Cancel button follows.
    if (!cancel.isEmpty()) bottom->addSpacing(8);
    btnCancel = add(cancel);
    if (btnCancel) connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
}

// The close is always ignored here. Whether the page really closes is left to onCloseRequest,
// which receives the page; with no handler set, closing does nothing.
void StepPage::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (onCloseRequest) onCloseRequest(*this);
}

// Routes reject through close(), so it takes the same path as the title-bar close button and
// Cancel.
void StepPage::reject() { close(); }

// The welcome page: no Back button, only Start and Cancel.
TfrmStep_0::TfrmStep_0()
    : StepPage(0, QStringLiteral("欢迎使用 股票资金分析系统  安装程序  "), {}, false) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wrappedLabel(QStringLiteral("        现在将开始安装 Vexlora股票资金分析系统 V2.0版本。以前安装的版本有可能"
                                                  "将被覆盖，所以假如有以前的程序正在运行，请先关闭。"),
                                   body()));
    QString features;
    // Each feature gets a trailing newline; chop then removes the last one so no blank line ends
    // the list.
    for (const char* line : kFeatures) features += QString::fromUtf8(line) + QLatin1Char('\n');
    features.chop(1);
    QPlainTextEdit* list = readOnlyText(features, body());
    QPalette red = list->palette();
    red.setColor(QPalette::Text, Qt::red);
    list->setPalette(red);
    column->addWidget(list, 1);
    addButtons({}, QStringLiteral("开始(S)"), QStringLiteral("取消"));
}

TfrmStep_1::TfrmStep_1() : StepPage(1, QStringLiteral("许可证协议"), kReadTerms, false) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wrappedLabel(kReadTerms, body()));
    memTerms = readOnlyText(QString::fromUtf8(kTerms), body());
    column->addWidget(memTerms, 1);
    addButtons(QStringLiteral("<上一步(B)"), QStringLiteral("我同意(A)"), QStringLiteral("取消"));
}

TfrmStep_2::TfrmStep_2()
    : StepPage(2, QStringLiteral("选择组件  "), QStringLiteral("请选择想要安装的组件  "), false) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wrappedLabel(QStringLiteral("请选择要安装的组件(默认安装主程序)："), body()));
    // A single component, made current so the page starts with it selected.
    tvComponents = new QTreeWidget(body());
    tvComponents->setHeaderHidden(true);
    auto* item = new QTreeWidgetItem(tvComponents, QStringList{QStringLiteral("主程序(Vexlora)")});
    tvComponents->setCurrentItem(item);
    column->addWidget(tvComponents, 1);
    addButtons(QStringLiteral("<上一步(B)"), QStringLiteral("下一步(N)"), QStringLiteral("取消"));
}

// The only resizable page, so a long path can be widened into view.
TfrmStep_3::TfrmStep_3()
    : StepPage(3, QStringLiteral("目标文件夹  "), QStringLiteral("指定安装本软件的目标文件夹  "), true) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wrappedLabel(QStringLiteral("指定安装本软件的目标文件夹:    "), body()));
    auto* row = new QHBoxLayout;
    edtPath = new QLineEdit(body());
    // The path cannot be typed; the field changes only when code sets it, with the browse button
    // btnFld beside it.
    edtPath->setReadOnly(true);
    row->addWidget(edtPath, 1);
    btnFld = new QPushButton(QStringLiteral("浏览"), body());
    btnFld->setAutoDefault(false);
    row->addWidget(btnFld);
    column->addLayout(row);
    column->addStretch(1);
    addButtons(QStringLiteral("<上一步(B)"), QStringLiteral("下一步(N)"), QStringLiteral("取消"));
}

TfrmStep_4::TfrmStep_4()
    : StepPage(4, QStringLiteral("附加任务  "), QStringLiteral("执行安装程序的一些附加任务  "), false) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    auto* shortcuts = new QGroupBox(QStringLiteral("创建快捷方式"), body());
    auto* boxes = new QHBoxLayout(shortcuts);
    chkDesktop = new QCheckBox(QStringLiteral("我的桌面"), shortcuts);
    // Checked by default, as InstallModel::desktopShortcut defaults to true.
    chkDesktop->setChecked(true);
    chkStartMenu = new QCheckBox(QStringLiteral("开始菜单"), shortcuts);
    chkStartMenu->setChecked(true);
    // Always checked and disabled, because makeShortcuts makes the program-group entries
    // unconditionally.
    chkStartMenu->setEnabled(false);
    // Unchecked by default, matching quickLaunchShortcut's default of false.
    chkQuickLaunch = new QCheckBox(QStringLiteral("快速启动栏"), shortcuts);
    for (QCheckBox* box : {chkDesktop, chkStartMenu, chkQuickLaunch}) boxes->addWidget(box);
    column->addWidget(shortcuts);
    auto* uninstall = new QGroupBox(QStringLiteral("卸载程序"), body());
    auto* note = new QVBoxLayout(uninstall);
    note->addWidget(wrappedLabel(QStringLiteral("提示：如果您不想使用本软件，决定要删除时，请直接删除在上一页中指定的安装本软件的"
                                                "目标文件夹以及快捷方式即可。本软件不操作系统及注册表信息，绿色无污染。"),
                                 uninstall));
    column->addWidget(uninstall, 1);
    addButtons(QStringLiteral("<上一步(B)"), QStringLiteral("下一步(N)"), QStringLiteral("取消"));
}

TfrmStep_5::TfrmStep_5()
    : StepPage(5, QStringLiteral("复制文件  "), QStringLiteral("安装程序正在复制文件到目标文件夹    "), false) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("安装进度:    "), body()));
    pbar_1 = new QProgressBar(body());
    pbar_1->setRange(0, 100);
    pbar_1->setTextVisible(false);
    column->addWidget(pbar_1);
    column->addWidget(new QLabel(QStringLiteral("详细信息:    "), body()));
    mem_1 = readOnlyText({}, body());
    mem_1->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(mem_1, 1);
    addButtons(QStringLiteral("<上一步(B)"), QStringLiteral("下一步(N)"), QStringLiteral("取消"));
    // All three pointers are non-null here because all three texts are non-empty. They start
    // disabled so the user cannot leave or go back during the copy.
    for (QPushButton* button : {btnBack, btnNext, btnCancel}) button->setEnabled(false);
    // 1.5 seconds; the timer is configured here but not started.
    InstallTimer.setInterval(1500);
}

TfrmStep_6::TfrmStep_6() : StepPage(6, QStringLiteral("完成 股票资金分析系统V2.0  安装向导  "), {}, false) {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(wrappedLabel(QStringLiteral("Vexlora股票资金分析系统  V2.0 版已经成功安装到您的电脑上！"), body()));
    column->addSpacing(16);
    chkRun = new QCheckBox(QStringLiteral("立刻运行 股票资金分析系统V2.0"), body());
    chkSite = new QCheckBox(QStringLiteral("查阅官方网站最新信息"), body());
    // The defaults match InstallModel: runNow false, openSite true.
    chkSite->setChecked(true);
    column->addWidget(chkRun);
    column->addWidget(chkSite);
    column->addStretch(1);
    // Only one button is made, so btnBack and btnCancel stay null. btnFinish is the same button as
    // btnNext.
    addButtons({}, QStringLiteral("完成"), {});
    btnFinish = btnNext;
}
