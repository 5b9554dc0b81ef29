// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// tikvane-cli chart kline CODE [--folder DIR] [--width W] [--height H] [--bar-width N]
//                               [--offset N] [--out FILE.png]
// tikvane-cli chart minute CODE --host H [--port P] [--folder DIR] [--width W] [--height H]
//                               [--out FILE.png]
// The charts painted by the program's own painters into an image.
int runChartCommand(int argc, char** argv, const std::vector<std::string>& args);
