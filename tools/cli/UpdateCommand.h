// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// tikvane-cli update [--url URL] [--folder DIR]: the analysis data archive downloaded and
// unpacked as a login does.
int runUpdateCommand(int argc, char** argv, const std::vector<std::string>& args);
