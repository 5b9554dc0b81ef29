// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

#include "PanelWidget.h"
#include "Pixels.h"
#include "QtMessageBox.h"
#include "RichLines.h"

// Two lines are drawn one line spacing apart, the first in red and the second in green. Each band
// of height h is checked for both colours, and below two spacings inkBounds against black finds
// nothing, so no third line appears.
TEST(RichLines, DrawsEachLineInItsOwnColour) {
    RichLines lines;
    lines.resize(60, 200);
    QFont font = lines.font();
    font.setPixelSize(14);
    font.setBold(true);
    lines.setFont(font);
    lines.setLines({{"12.34", {255, 0, 0}}, {"B", {0, 255, 0}}});
    const QImage image = renderWidget(lines);
    const int h = QFontMetrics(font).lineSpacing();
    EXPECT_GT(countColor(image, QRect(0, 0, 60, h), QColor(255, 0, 0)), 0);
    EXPECT_EQ(countColor(image, QRect(0, 0, 60, h), QColor(0, 255, 0)), 0);
    EXPECT_GT(countColor(image, QRect(0, h, 60, h), QColor(0, 255, 0)), 0);
    EXPECT_EQ(inkBounds(image, QRect(0, 2 * h, 60, 200), Qt::black), QRect());
}

// The white caption is checked at each alignment: left puts ink within 8 pixels of the left edge
// and right within 8 of the right edge at 199. The ink search skips the one-pixel border, whose
// top-left pixel must show the palette's Dark colour both times.
TEST(PanelWidget, AlignsItsCaptionInsideTheBevel) {
    PanelWidget panel;
    panel.resize(200, 20);
    panel.setPanel({"8.88", {255, 255, 255}});
    panel.setBevel(PanelWidget::Bevel::Lowered);
    for (const HAlign h : {HAlign::Left, HAlign::Right}) {
        panel.setAlignment(h);
        const QImage image = renderWidget(panel);
        const QRect ink = inkBounds(image, QRect(1, 1, 198, 18), Qt::black);
        ASSERT_FALSE(ink.isEmpty());
        if (h == HAlign::Left)
            EXPECT_LT(ink.left(), 8);
        else
            EXPECT_GT(ink.right(), 191);
        EXPECT_EQ(image.pixel(0, 0), panel.palette().color(QPalette::Dark).rgb());
    }
}

TEST(QtMessageBox, ShowsTheRequestAndAnswersWithTheButtonPressed) {
    // Each case pairs a request with the button to press, the icon the box must show and the
    // answer expected. The last case leaves buttons and icon at their defaults, which must give an
    // Ok button and no icon.
    const struct {
        MessageBoxRequest request;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        MessageAnswer answer;
    } cases[] = {
        {{"提示信息", "退出前?\n\r(下载)", MessageButtons::OkCancel, MessageIcon::Information},
         QMessageBox::Cancel,
         QMessageBox::Information,
         MessageAnswer::Cancel},
        {{"提示信息", "没找到", MessageButtons::Yes, MessageIcon::Question},
         QMessageBox::Yes,
         QMessageBox::Question,
         MessageAnswer::Yes},
        {{"TTDXManager.Run", "1324 ->x"}, QMessageBox::Ok, QMessageBox::NoIcon, MessageAnswer::Ok},
    };
    // The returned hook is put back at the end, after which a request is answered without any box
    // being shown.
    const MessageBoxHook previous = installQtMessageBox();
    for (const auto& c : cases) {
        QString title, text;
        QMessageBox::Icon icon{};
        bool pressed = false;
        // Runs once showMessageBox enters the box's modal loop. It records what the active modal
        // box shows and presses the wanted button, or rejects the box so the loop ends and pressed
        // stays false.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            if (QAbstractButton* button = box->button(c.press)) {
                pressed = true;
                button->click();
            } else {
                box->reject();
            }
        });
        EXPECT_EQ(showMessageBox(c.request), c.answer);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(title.toStdString(), c.request.caption);
        EXPECT_EQ(icon, c.icon);
        // The first case's text holds a \n\r pair, and the box must show it without the carriage
        // return.
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    }
    setMessageBoxHook(previous);
    EXPECT_EQ(showMessageBox({"c", "without a window", MessageButtons::Yes}), MessageAnswer::Yes);
}

TEST(QtMessageBox, StandardButtonsReadInChineseOnceTheTranslationsAreLoaded) {
    ASSERT_TRUE(installChineseTranslations()) << "qt6-translations-l10n (scripts/setup) installs them";
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示信息"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The mnemonic '&' is stripped before each button label is compared with its expected
    // translation.
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("取消"));
}

// With a fixed width of 45, the panel widens to the caption's advance plus 4 when that is larger.
// A shorter caption later keeps the wider width.
TEST(PanelWidget, GrowsToACaptionWiderThanItAndNeverShrinks) {
    PanelWidget panel;
    panel.setFixedWidth(45);
    panel.setGrowToFit(true);
    panel.setCaption("3391.9亿");
    const int needed = panel.fontMetrics().horizontalAdvance(QStringLiteral("3391.9亿")) + 4;
    EXPECT_EQ(panel.width(), std::max(45, needed));
    panel.setCaption("33333333391.9亿");
    const int wider = panel.width();
    EXPECT_GE(wider, panel.fontMetrics().horizontalAdvance(QStringLiteral("33333333391.9亿")) + 4);
    panel.setCaption("1亿");
    EXPECT_EQ(panel.width(), wider);
}
