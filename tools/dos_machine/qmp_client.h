// QEMU's machine protocol (QMP) over its Unix socket: one JSON object a line, events among the
// replies. The FreeDOS machine asks it whether the guest still runs, saves guest memory to
// files, and types keys through the human monitor's sendkey.
#pragma once

#include <chrono>
#include <string>

class EmulatorProcess;

class QmpClient {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  QmpClient() = default;
  ~QmpClient();
  QmpClient(const QmpClient&) = delete;
  QmpClient& operator=(const QmpClient&) = delete;

  // Connects once QEMU listens, before the deadline and while the process runs, and leaves the
  // greeting's capabilities negotiation done.
  bool Connect(const std::string& socketPath, Deadline deadline, EmulatorProcess& qemu);
  // Sends the command, arguments a JSON object or empty, and returns its reply line ("return" or
  // "error"), or empty when none came.
  std::string Execute(const std::string& command, const std::string& arguments = "");
  // A command of the human monitor ("sendkey ctrl-pause"); its output.
  std::string Human(const std::string& commandLine);
  // Saves size bytes of guest memory from the physical address into the host file.
  bool SaveMemory(unsigned address, unsigned size, const std::string& file);

 private:
  bool ReadLine(std::string* line);

  int fd_ = -1;
  std::string pending_;
};

// The text as a JSON string, quotes and backslashes escaped.
std::string JsonString(const std::string& text);
