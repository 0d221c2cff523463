// The sub-commands of velomar-release. Each gets the arguments after its own name and returns the
// exit code: 0 on success, 1 with one line on standard error otherwise.
#pragma once

int BuildCommand(int argc, char** argv);  // build -o OUT DIR [--exe FILE]
int ListCommand(int argc, char** argv);   // list FILE
int StampCommand(int argc, char** argv);  // stamp ZIP
int CheckCommand(int argc, char** argv);  // check ZIP
