// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// The installer's built-in pictures, painted rather than shipped: the splash (when no
// install.bmp is in the temporary folder), the left picture of the first and last pages
// and the header picture of the others. The same on every machine.
QImage SplashPicture();               // 592 × 120
QImage SidePicture(int height);       // 176 wide
QImage HeaderPicture();               // 48 × 48
