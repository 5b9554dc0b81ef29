// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallerSplash.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>

#include "Pictures.h"

// With ms <= 0 only pending events are handled once; otherwise a local event loop runs until a
// single-shot timer quits it, so the caller waits about ms while windows keep repainting.
void PumpFor(int ms) {
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TfrmStart::TfrmStart(Timing timing) {
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Vexlora"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    const QString given = QDir(QDir::tempPath()).filePath(QStringLiteral("install.bmp"));
    if (QFile::exists(given)) m_picture.load(given);
    // When install.bmp is absent or fails to load, the painted picture is used; the file is
    // removed further down in either case.
    if (m_picture.isNull()) m_picture = SplashPicture();

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // Centred on the available area; with the 1024 × 768 fallback the centre is (511, 383), so the
    // frame's top-left is (215, 323).
    const QRect frame(screen.center() - QPoint(592 / 2, 120 / 2), QSize(592, 120));
    // The grow blocks the constructor in its own event loop for growMs, starting from a 1 × 1
    // rectangle at the centre; a growMs of zero or less skips straight to full size.
    if (timing.growMs > 0) {
        QVariantAnimation grow;
        grow.setDuration(timing.growMs);
        grow.setStartValue(QRect(frame.center(), QSize(1, 1)));
        grow.setEndValue(frame);
        connect(&grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setGeometry(v.toRect()); });
        setGeometry(QRect(frame.center(), QSize(1, 1)));
        show();
        QEventLoop loop;
        connect(&grow, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
        grow.start();
        loop.exec();
    }
    setGeometry(frame);
    show();
    QFile::remove(given);
    PumpFor(timing.waitMs);

    HideTimer.setSingleShot(true);
    HideTimer.setInterval(timing.hideMs);
    connect(&HideTimer, &QTimer::timeout, this, [this] {
        hide();
        HideTimer.stop();
    });
}

void TfrmStart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.drawImage(rect(), m_picture);
}
