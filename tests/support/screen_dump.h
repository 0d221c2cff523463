// Screen records as the host writes them (VELOMAR_SCREENS, or HostTakeScreenRecords in
// process), parsed back into cells; and a helper that runs the real velomar-install with a key
// script in a temporary folder.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ScreenDump {
  int number = 0;
  std::string reason;                   // "wait" or "exit"
  int cursorRow = 0, cursorColumn = 0;  // the BIOS cursor, from 0
  uint16_t shape = 0;
  int exitCode = -1;  // -1 for "-"
  bool colour = true;
  std::array<std::string, 25> rows;  // 80 code page 437 bytes each
  std::array<std::array<uint8_t, 80>, 25> attrs = {};

  // Row text as code page 437 bytes, all 80, or with trailing blanks cut.
  const std::string& Row(int row) const { return rows[row]; }
  std::string TrimmedRow(int row) const;
  // count cells from (row, column), as code page 437 bytes.
  std::string TextAt(int row, int column, int count) const;
  uint8_t CharAt(int row, int column) const { return static_cast<uint8_t>(rows[row][column]); }
  uint8_t AttrAt(int row, int column) const { return attrs[row][column]; }
  // Text given in UTF-8 (so "■" may be written as such) found on one row; the first place.
  bool Find(const std::string& utf8, int* row = nullptr, int* column = nullptr) const;
  bool Contains(const std::string& utf8) const { return Find(utf8); }
  // The whole screen in UTF-8, one line per row, for failure messages.
  std::string Picture() const;
};

// Parses every record of a file's text; false with the reason when the text is not well formed.
bool ParseScreenDumps(const std::string& text, std::vector<ScreenDump>& dumps,
                      std::string* error = nullptr);
// The first dump whose screen holds the text (UTF-8), or nullptr.
const ScreenDump* FindScreen(const std::vector<ScreenDump>& dumps, const std::string& utf8);

struct InstallerRun {
  int exitCode = -1;      // -1 when the program did not end by itself
  int signal = 0;         // the signal that ended it, if one did
  bool timedOut = false;  // killed after the time limit
  std::string out, err;   // standard output and error
  std::vector<ScreenDump> screens;
  std::string screensError;  // why the records did not parse, if they did not
};

struct InstallerOptions {
  std::string keys;  // the key script (key_script.h format)
  std::vector<std::string> arguments;
  // Variables to set (or, with an empty value, to unset); NO_COLOR, VELOMAR_KEYS and
  // VELOMAR_SCREENS are unset unless given, VELOMAR_DRIVE_* come from the caller's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  std::string directory;  // the working directory; the temporary folder when empty
  std::string program = std::string(VELOMAR_BINARY_DIR) + "/velomar-install";
  int timeLimitSeconds = 120;  // a safety limit for a hung run, not a speed goal
  int descriptorLimit = 0;     // RLIMIT_NOFILE of the run; 0 keeps the test program's
};

// Runs the program with the key script, stdin from /dev/null and the records in a temporary
// folder that is removed afterwards.
InstallerRun RunInstaller(const InstallerOptions& options);
