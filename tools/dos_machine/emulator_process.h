// A DOS emulator (DOSBox, Node with DOSBox-X, QEMU) as a child process: its standard output and
// error in a log file, standard input /dev/null, killed at a time limit or when the object goes.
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

// What a run of an emulator to its end, or to the time limit, gave.
struct EmulatorRun {
  bool started = false;      // the program could be started
  bool endedInTime = false;  // it ended by itself before the limit
  int exitStatus = -1;       // its exit status when it did
  std::string log;           // its output, then why it did not start or that it was killed
};
// Runs the program (args[0], found on PATH) with its output in the log file, and kills it once
// timeoutSeconds have passed.
EmulatorRun RunWithTimeLimit(const std::vector<std::string>& args,
                             const std::vector<std::string>& env, const std::string& logFile,
                             int timeoutSeconds);
