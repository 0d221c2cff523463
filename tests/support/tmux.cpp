/*
 * Drives a terminal by running tmux command lines through popen and returning what they print. The
 * constructor starts the server and waits for a marker echoed by the shell. Afterwards callers
 * send keys and then poll the pane, since sending does not wait for the program to react. Commands
 * find their server through socket_, so it has to be set before the first Run.
 */
#include "support/tmux.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s', still one
// word to the shell.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
  }
  return out;
}

int Sessions() {
  // Together with the process id this keeps socket names apart when one process makes several
  // drivers.
  static int count = 0;
  return ++count;
}

}  // namespace

bool Tmux::Available() {
  return std::system("tmux -V >/dev/null 2>&1") == 0;
}

Tmux::Tmux(int width, int height, const std::string& term,
           const std::vector<std::string>& environment) {
  socket_ = "velomar-test-" + std::to_string(getpid()) + "-" + std::to_string(Sessions());
  std::string shell =
      "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=/tmp LANG=C.UTF-8 TERM=" + Quote(term);
  for (const std::string& variable : environment) shell += " " + Quote(variable);
  shell += " bash --norc --noprofile";
  // The shell command is quoted a second time: popen's shell strips this layer, and the shell that
  // tmux starts strips the one around each variable.
  Run("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) +
      " " + Quote(shell));
  Run("set-option -g window-size manual");
  // The quotes keep the typed line itself from matching.
  Type("PS1='$ '; clear; echo SHELL''READY");
  started_ = WaitFor("SHELLREADY");
}

Tmux::~Tmux() {
  Run("kill-server");
}

std::string Tmux::Run(const std::string& arguments) {
  // Errors are dropped, so a failed command looks like one that printed nothing.
  return ::Capture("tmux -u -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void Tmux::Type(const std::string& commandLine) {
  // -l sends the text literally, so Enter has to go in a call of its own or its letters would be
  // typed.
  Run("send-keys -l " + Quote(commandLine));
  Run("send-keys Enter");
}

void Tmux::SendKeys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys";
  for (const std::string& key : keys) arguments += " " + key;
  Run(arguments);
}

void Tmux::SendText(const std::string& text) {
  Run("send-keys -l " + Quote(text));
}

std::string Tmux::Capture(bool escapes) {
  if (escapes) return Run("capture-pane -p -e");
  const std::string pane = Run("capture-pane -p -J");
  // Joined lines keep their trailing blanks; cut them, as for unwrapped lines.
  std::string trimmed;
  size_t start = 0;
  while (start < pane.size()) {
    size_t end = pane.find('\n', start);
    if (end == std::string::npos) end = pane.size();
    size_t last = end;
    while (last > start && pane[last - 1] == ' ') --last;
    trimmed.append(pane, start, last - start);
    if (end < pane.size()) trimmed += '\n';
    start = end + 1;
  }
  return trimmed;
}

std::vector<std::string> Tmux::Lines() {
  std::vector<std::string> lines;
  std::istringstream in(Run("capture-pane -p"));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool Tmux::WaitFor(const std::string& text, bool escapes, int limitMs) {
  // Only the sleeps count towards the limit: 15000 allows 751 captures, whose own time comes on
  // top, and 0 still allows one.
  for (int waited = 0; waited <= limitMs; waited += 20) {
    if (Capture(escapes).find(text) != std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

bool Tmux::WaitForAbsent(const std::string& text, int limitMs) {
  for (int waited = 0; waited <= limitMs; waited += 20) {
    if (Capture().find(text) == std::string::npos) return true;
    usleep(20000);
  }
  return false;
}

std::string Tmux::Format(const std::string& format) {
  // The newline tmux prints is cut below, as ShellChildren builds a path from the result.
  std::string value = Run("display-message -p " + Quote(format));
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

void Tmux::Resize(int width, int height) {
  Run("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::vector<int> Tmux::ShellChildren() {
  std::vector<int> children;
  const std::string shell = Format("#{pane_pid}");
  std::ifstream list("/proc/" + shell + "/task/" + shell + "/children");
  int pid;
  while (list >> pid) children.push_back(pid);
  return children;
}
