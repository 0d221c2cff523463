// The sub-commands of velomar-release. Each gets the arguments after its own name and returns the
// exit code: 0 on success, 1 with one line on standard error otherwise.
#pragma once

#include <string>

int BuildCommand(int argc, char** argv);  // build -o OUT DIR [--exe FILE]
int ListCommand(int argc, char** argv);   // list FILE
int StampCommand(int argc, char** argv);  // stamp ZIP
int CheckCommand(int argc, char** argv);  // check ZIP

// The operand of a sub-command that takes exactly one (list FILE, stamp ZIP, check ZIP); false,
// after the sub-command's usage line on standard error, for any other number of arguments.
bool OneOperand(const char* command, const char* operand, int argc, char** argv,
                std::string& value);
