/*
 * Runs the installer in a child process with a key script and turns the screen records it writes
 * into ScreenDump objects that tests can search. RunInstaller prepares the files and environment,
 * waits for the child with a time limit and passes the records to ParseScreenDumps. Rows are held
 * as code page 437 bytes, 25 rows of 80, so text to look for arrives as UTF-8 and is converted
 * first.
 */
#include "support/screen_dump.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/terminal/terminal_glyphs.h"
#include "support/host_files.h"

std::string ScreenDump::TrimmedRow(int row) const {
  std::string text = rows[row];
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ScreenDump::TextAt(int row, int column, int count) const {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const int cell = row * 80 + column + i;
    // Text runs on into the next row but stops at the screen's end: five characters from row 24,
    // column 78 give two.
    if (cell >= 25 * 80) break;
    text += rows[cell / 80][cell % 80];
  }
  return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found. Without a
// match, row and column keep their old values.
bool ScreenDump::Find(const std::string& utf8, int* row, int* column) const {
  std::string wanted;
  if (!Utf8ToCp437(utf8, wanted) || wanted.empty()) return false;
  for (int r = 0; r < 25; ++r) {
    const size_t at = rows[r].find(wanted);
    if (at != std::string::npos) {
      if (row != nullptr) *row = r;
      if (column != nullptr) *column = static_cast<int>(at);
      return true;
    }
  }
  return false;
}

std::string ScreenDump::Picture() const {
  std::string picture;
  for (int r = 0; r < 25; ++r) {
    picture += Cp437ToUtf8(reinterpret_cast<const uint8_t*>(rows[r].data()), rows[r].size());
    picture += '\n';
  }
  return picture;
}

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Returning false lets the parser report and leave in one statement.
bool Fail(std::string* error, int line, const std::string& reason) {
  if (error != nullptr) *error = "line " + std::to_string(line) + ": " + reason;
  return false;
}

}  // namespace

// A record is a head line, 25 lines of text and 25 lines of attributes. Complete records read
// before an error stay in dumps, so the caller must decide whether to keep them.
bool ParseScreenDumps(const std::string& text, std::vector<ScreenDump>& dumps, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    ScreenDump dump;
    char reason[16] = {}, code[16] = {};
    unsigned shape = 0;
    int colour = 0;
    // The head must yield seven values, as in "screen 3 wait cursor 17 12 shape 607 exit - colour
    // 1". The width of 15 leaves room for the closing null in the 16-byte buffers.
    if (std::sscanf(line.c_str(), "screen %d %15s cursor %d %d shape %x exit %15s colour %d",
                    &dump.number, reason, &dump.cursorRow, &dump.cursorColumn, &shape, code,
                    &colour) != 7)
      return Fail(error, number, "not a record head: " + line);
    dump.reason = reason;
    dump.shape = static_cast<uint16_t>(shape);
    dump.exitCode = std::strcmp(code, "-") == 0 ? -1 : std::atoi(code);
    dump.colour = colour != 0;
    for (int r = 0; r < 25; ++r) {
      ++number;
      if (!std::getline(in, line)) return Fail(error, number, "the record ends early");
      std::string bytes;
      // The length is checked after conversion because a character outside ASCII takes several
      // bytes in UTF-8 but one here.
      if (!Utf8ToCp437(line, bytes) || bytes.size() != 80)
        return Fail(error, number, "not 80 code page 437 characters");
      dump.rows[r] = bytes;
    }
    for (int r = 0; r < 25; ++r) {
      ++number;
      if (!std::getline(in, line)) return Fail(error, number, "the record ends early");
      if (line.size() != 160) return Fail(error, number, "not 160 hexadecimal digits");
      for (int c = 0; c < 80; ++c) {
        const int high = Hex(line[c * 2]), low = Hex(line[c * 2 + 1]);
        if (high < 0 || low < 0) return Fail(error, number, "not hexadecimal");
        // The digits "1E" give 1 * 16 + 14 = 30.
        dump.attrs[r][c] = static_cast<uint8_t>(high * 16 + low);
      }
    }
    dumps.push_back(dump);
  }
  return true;
}

const ScreenDump* FindScreen(const std::vector<ScreenDump>& dumps, const std::string& utf8) {
  for (const ScreenDump& dump : dumps)
    if (dump.Contains(utf8)) return &dump;
  return nullptr;
}

InstallerRun RunInstaller(const InstallerOptions& options) {
  InstallerRun run;
  const TempFolder records;
  if (records.path().empty()) return run;
  const std::string& folder = records.path();
  const std::string keysPath = folder + "/keys.txt";
  const std::string screensPath = folder + "/screens.txt";
  const std::string outPath = folder + "/stdout.txt";
  const std::string errPath = folder + "/stderr.txt";
  // The stream closes with this statement, so the script is complete before the child starts.
  std::ofstream(keysPath, std::ios::binary) << options.keys;

  const pid_t child = fork();
  if (child == 0) {
    unsetenv("NO_COLOR");
    setenv("VELOMAR_KEYS", keysPath.c_str(), 1);
    setenv("VELOMAR_SCREENS", screensPath.c_str(), 1);
    // Applied after the settings above, so the caller can replace them or bring NO_COLOR back.
    for (const auto& [name, value] : options.environment) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    const std::string directory = options.directory.empty() ? folder : options.directory;
    if (chdir(directory.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The copies at 0, 1 and 2 outlive the close_range below, which closes the originals when they
    // lie at 3 or above.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Only the standard descriptors go along (none that the test runner left open), so that a
    // limit counts what the run opens itself.
    close_range(3, ~0U, 0);
    if (options.descriptorLimit > 0) {
      // Set after the files are opened, so it does not hinder this setup. The hard limit is
      // lowered too, so the program cannot simply raise the soft one again.
      const struct rlimit limit = {static_cast<rlim_t>(options.descriptorLimit),
                                   static_cast<rlim_t>(options.descriptorLimit)};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const std::string& argument : options.arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(options.program.c_str(), argv.data());
    // Reached when execv fails, which the caller then sees as exit code 127.
    _exit(127);
  }
  if (child > 0) {
    int status = 0;
    const time_t limit = std::time(nullptr) + options.timeLimitSeconds;
    for (;;) {
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) break;
      if (std::time(nullptr) > limit) {
        kill(child, SIGKILL);
        // This collects the killed child and fills in status, so a timed-out run also reports
        // SIGKILL as its signal.
        waitpid(child, &status, 0);
        run.timedOut = true;
        break;
      }
      usleep(2000);
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  run.out = ReadHostText(outPath);
  run.err = ReadHostText(errPath);
  // One bad record drops the whole list, so a test does not work with part of a run. The reason
  // stays in screensError.
  if (!ParseScreenDumps(ReadHostText(screensPath), run.screens, &run.screensError))
    run.screens.clear();
  return run;
}
