// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// tikvane-cli replay [--host H] [--port P] [--folder DIR] [--interval MS] [--save] [--tsv|--csv]:
// the fund-flow replay of the whole market without a window.
int runReplayCommand(int argc, char** argv, const std::vector<std::string>& args);
