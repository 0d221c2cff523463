/*
 * Holds a dialogue of JSON lines over a Unix socket, one request at a time. Connect has to succeed
 * first: it reads the greeting and negotiates through Execute, on which Human and SaveMemory are
 * built too. Execute writes its request, then takes lines from ReadLine until one looks like a
 * reply, dropping the others. Replies are searched as text, not parsed.
 */
#include "dos_machine/qmp_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "dos_machine/emulator_process.h"

using Clock = std::chrono::steady_clock;

namespace {

// The string value that begins at the quote at, JSON escapes undone (\uXXXX only below 256).
std::string JsonStringAt(const std::string& json, size_t at) {
  std::string text;
  for (size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
    // A backslash that ends the input has nothing to escape and is kept as it is.
    if (json[i] != '\\' || i + 1 == json.size()) {
      text += json[i];
      continue;
    }
    const char escaped = json[++i];
    switch (escaped) {
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'u':
        if (i + 4 < json.size())
          text += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
        i += 4;
        break;
      default:
        text += escaped;
    }
  }
  return text;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

QmpClient::~QmpClient() {
  if (fd_ >= 0) close(fd_);
}

bool QmpClient::Connect(const std::string& socketPath, Deadline deadline, EmulatorProcess& qemu) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, which the copy below includes.
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // QEMU may not be listening yet, so a failed connect is tried again after 10 ms, with a new
  // socket because a failed one cannot be relied on for another attempt. Once connected, a failed
  // greeting or negotiation is final.
  while (Clock::now() < deadline && !qemu.Ended()) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      std::string greeting;
      return ReadLine(&greeting) &&
             Execute("qmp_capabilities").find("\"return\"") != std::string::npos;
    }
    close(fd_);
    fd_ = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string QmpClient::Execute(const std::string& command, const std::string& arguments) {
  std::string request = "{\"execute\": " + JsonString(command);
  if (!arguments.empty()) request += ", \"arguments\": " + arguments;
  request += "}\n";
  if (fd_ < 0 || write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
    return "";
  std::string line;
  while (ReadLine(&line))
    if (line.find("\"return\"") != std::string::npos || line.find("\"error\"") != std::string::npos)
      return line;
  return "";
}

std::string QmpClient::Human(const std::string& commandLine) {
  const std::string reply =
      Execute("human-monitor-command", "{\"command-line\": " + JsonString(commandLine) + "}");
  // The pattern is 11 characters long and ends with the value's opening quote, so at + 10 is where
  // JsonStringAt must begin. A reply without a string value, such as an error, is returned as the
  // raw line.
  const size_t at = reply.find("\"return\": \"");
  return at == std::string::npos ? reply : JsonStringAt(reply, at + 10);
}

bool QmpClient::SaveMemory(unsigned address, unsigned size, const std::string& file) {
  return Execute("pmemsave", "{\"val\": " + std::to_string(address) + ", \"size\": " +
                                 std::to_string(size) + ", \"filename\": " + JsonString(file) + "}")
             .find("\"return\"") != std::string::npos;
}

bool QmpClient::ReadLine(std::string* line) {
  // The ten seconds cover the whole line, however many reads it takes.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  size_t end;
  while ((end = pending_.find('\n')) == std::string::npos) {
    pollfd ready = {fd_, POLLIN, 0};
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0 || poll(&ready, 1, left) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    // One read may bring several lines or part of one; what follows the first newline stays in
    // pending_ for the next call.
    pending_.append(buffer, static_cast<size_t>(got));
  }
  *line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return true;
}
