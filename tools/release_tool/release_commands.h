// The sub-commands of velomar-release. Each gets its parsed arguments (command_line.h) and returns
// the exit status, with one line on standard error for each thing that went wrong.
#pragma once

#include <string>

#include "release_tool/command_line.h"

int BuildCommand(const Arguments& args);  // build -o OUT DIR [--exe FILE | --dos]
int ListCommand(const Arguments& args);   // list FILE
int StampCommand(const Arguments& args);  // stamp ZIP
int CheckCommand(const Arguments& args);  // check ZIP

// Where build --dos takes the MS-DOS installer from: beside this program's own file, as
// cmake --install lays them out (PREFIX/bin and PREFIX/share/velomar).
std::string InstalledDosInstaller();
