// Runs a program to its end and keeps what it wrote: how the sample releases run velomar-release
// and zip, and how the tests run the real programs.
#pragma once

#include <string>
#include <vector>

struct ProcessRun {
  bool ran = false;   // false when no child could be started or waited for
  int exitCode = -1;  // -1 also when the child did not end normally
  std::string out;    // its standard output
  std::string err;    // its standard error
};

// Runs program with args (no shell involved; a program named without a slash is looked up on
// PATH) in the folder cwd (the current one when empty), with the variables of env ("NAME=value")
// set on top of this process's environment. Standard input is this process's own.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, const std::string& cwd = "");
