// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

// The program folder, where config.ini, connect.cfg, band.bin, the analysis files and the
// folders data and zijin lie: the folder of the running program, unless VEXLORA_FOLDER names
// another (the packaged launcher runs the programs from /opt/vexlora on the user's own
// folder). Needs a QCoreApplication.
std::filesystem::path ProgramFolder();
