// A DOS emulator (DOSBox, Node with DOSBox-X, QEMU) as a child process of a test: its standard
// output and error in a log file, standard input /dev/null, killed at a time limit or when the
// object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class EmulatorProcess {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  EmulatorProcess() = default;
  ~EmulatorProcess() { Kill(); }
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // Starts args[0] (found on PATH) with exactly the environment env; false, with the reason in
  // error(), when it could not be started.
  bool Start(std::vector<std::string> args, std::vector<std::string> env,
             const std::string& logFile);
  // Waits until the program ends by itself or the deadline passes; true when it ended, with its
  // exit status in *exitStatus (-1 when a signal ended it).
  bool WaitUntil(Deadline deadline, int* exitStatus);
  bool Ended();  // it has ended (or was never started)
  void Kill();   // SIGKILL and reap, when it is still running
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  std::string error_;
};

// The environment of this process, without the variables named.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names);
