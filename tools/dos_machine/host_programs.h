// The host programs that the DOS machines are made with (qemu-system-i386, mtools, mkfs.fat,
// fsck.fat): found by name, and run to their end.
#pragma once

#include <string>
#include <vector>

#include "sample/process_run.h"

// The program's path in the first folder of PATH that has it as a file one may run; empty when
// none does.
std::string FindOnPath(const std::string& program);
// A program on PATH, or in the system folders that PATH of a user who is not root leaves out
// (mkfs.fat is in /usr/sbin); empty when it is in neither.
std::string HostProgram(const std::string& name);
// Runs the program found by HostProgram, with mtools' check of the drive's geometry off.
ProcessRun RunHostProgram(const std::string& name, const std::vector<std::string>& args);
// The same; false, with what the program said appended to *error, when it failed.
bool RunHostTool(const std::string& name, const std::vector<std::string>& args, std::string* error);
