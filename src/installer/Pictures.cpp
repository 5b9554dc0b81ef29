// SPDX-License-Identifier: GPL-3.0-or-later
#include "Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A row of candles rising to the right: red up, green down, as the program draws them.
void paintCandles(QPainter& p, const QRectF& area, int count) {
    // Each candle owns one slot of width step and fills 0.2 to 0.8 of it; for the splash, 196 / 9
    // gives slots of about 21.8 px and bodies about 13.1 px wide.
    const double step = area.width() / count;
    for (int k = 0; k < count; ++k) {
        // Only candles 1, 4, 7, … are down; the rest are up.
        const bool up = k % 3 != 1;
        // The base climbs from 15% of the height toward 75%; with 9 candles the last, k = 8, sits
        // at 0.15 + 0.6 × 8 / 9 ≈ 0.68 of the height above the bottom.
        const double base = area.bottom() - area.height() * (0.15 + 0.6 * k / count);
        const double body = area.height() * (up ? 0.22 : 0.14);
        const double x = area.left() + k * step + step * 0.2;
        const QColor colour = up ? QColor(230, 40, 40) : QColor(0, 200, 120);
        p.setPen(QPen(colour, 1));
        // The wick runs through the body's middle (x + 0.3 step) and extends 0.4 step above the
        // body's top and below its base.
        p.drawLine(QPointF(x + step * 0.3, base - body - step * 0.4), QPointF(x + step * 0.3, base + step * 0.4));
        p.fillRect(QRectF(x, base - body, step * 0.6, body), colour);
    }
}

}  // namespace

QImage SplashPicture() {
    QImage image(592, 120, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintCandles(p, QRectF(380, 14, 196, 92), 9);
    QFont title;
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 200, 40));
    p.drawText(QRect(24, 18, 360, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vexlora"));
    QFont line;
    line.setPixelSize(18);
    p.setFont(line);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 66, 360, 36), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("股票资金分析系统 V2.0"));
    return image;
}

QImage SidePicture(int height) {
    // A zero or negative height is raised to 1 so the image is still valid; no fill is needed
    // because the gradient covers the whole rectangle.
    QImage image(176, std::max(height, 1), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor(0, 24, 80));
    sky.setColorAt(1, QColor(0, 0, 20));
    p.fillRect(image.rect(), sky);
    // Candles fill a band from 45% to 90% of the height; for a height of 351 that is about y 158
    // to 316.
    paintCandles(p, QRectF(12, image.height() * 0.45, 152, image.height() * 0.45), 7);
    QFont title;
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 200, 40));
    p.drawText(QRect(0, 24, 176, 40), Qt::AlignCenter, QStringLiteral("Vexlora"));
    QFont line;
    line.setPixelSize(14);
    p.setFont(line);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 66, 176, 24), Qt::AlignCenter, QStringLiteral("股票资金分析系统"));
    return image;
}

QImage HeaderPicture() {
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 24, 80));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    // Four candles inside the rounded square's 44 × 44 area.
    paintCandles(p, QRectF(8, 10, 32, 30), 4);
    return image;
}
