// What the host records about the installer's own process: the command tail and the program's
// own path (set once by HostStart), and how DosExit ends it.
#pragma once

#include <cstdint>

// The command tail (the words of argv[1..], each after one blank, at most 127 characters) and the
// program's own DOS path (at most 127 characters).
void HostSetCommandTail(int argc, char** argv) noexcept;
void HostSetProgramPath(const char* dosPath) noexcept;
// Forgets both. Tests call it between cases.
void HostResetProcess() noexcept;

// How DosExit ends the program, once the front end has been given back and standard output
// flushed. Without one, exit(3) with the code, which runs the handlers of the start-up and the
// front end. A harness that runs the core inside its own process puts its own in place: one that
// goes back into the harness with the code keeps the process going for the next run
// (tests/support/program_exit.h).
class ProcessExit {
 public:
  [[noreturn]] virtual void Exit(uint8_t code) noexcept = 0;

 protected:
  ~ProcessExit() = default;
};
// DosExit ends through ending from now on (nullptr: exit(3)); returns the one in place before.
ProcessExit* HostSetProcessExit(ProcessExit* ending) noexcept;
