// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

// The splash: borderless, 592 × 120, centred, black, filled by its stretched picture.
// Created, it takes install.bmp from the temporary folder (deleting it) or its built-in
// picture, grows from the centre and then waits; HideTimer hides it later.
class TfrmStart : public QWidget {
    Q_OBJECT
public:
    struct Timing {
        int growMs = 2000;
        int waitMs = 1000;
        int hideMs = 2000;
    };
    explicit TfrmStart(Timing timing);

    const QImage& picture() const { return m_picture; }
    QTimer HideTimer;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// Lets window messages run for the given time (the installer's waits).
void PumpFor(int ms);
