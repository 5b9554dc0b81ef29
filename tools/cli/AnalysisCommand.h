// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// tikvane-cli analysis build [--folder DIR] [--days N]: the five post-market analysis
// files built from the saved replays in DIR/zijin.
int runAnalysisCommand(int argc, char** argv, const std::vector<std::string>& args);
