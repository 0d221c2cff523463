// The host's entry: records the command line and the program's own path, maps the DOS drives and
// the start directory, then hands over to the installer.
#pragma once

// Pre: called once, first thing in main. Ends the program with a one-line message and exit code
// 200 when a numeric setting cannot be read, or the start directory or the release file lies
// outside every mapped drive.
void HostStart(int argc, char** argv, const char* releasePath);
