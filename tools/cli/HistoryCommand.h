// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// tikvane-cli history build|import|show|top: the fund-flow history database flow.sqlite
// (docs/flow-history.md) built from past days' replays or saved replay files, and read
// back per stock or per day.
int runHistoryCommand(int argc, char** argv, const std::vector<std::string>& args);
