// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// tikvane-cli screen [--folder DIR] [--tsv]: the bull-stock screening on the analysis files
// in DIR; the four lists, each under a line "# SG01" … "# SG04".
int runScreenCommand(int argc, char** argv, const std::vector<std::string>& args);
