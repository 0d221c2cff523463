/*
 * Reads back what the DOS test programs and batch lines leave on the host, and writes the batch
 * lines that record ERRORLEVEL. RecordErrorlevel and ReadErrorlevel are a pair: the first makes
 * the lines that the second's file comes from. Unusable input shows in the result rather than as
 * an exception: an incomplete trace, false, -1 or an empty string.
 */
#include "support/dos_program_files.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "support/host_files.h"

std::string DosTrace::Text() const {
  std::string text;
  for (const DosCall& call : calls) text += call.line + "\n";
  return text;
}

DosTrace ReadTrace(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return ParseTrace(in);
}

DosTrace ParseTrace(std::istream& in) {
  DosTrace trace;
  std::string line;
  bool countsSeen = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("KEYS LEFT ", 0) == 0) {
      trace.keysLeft = std::atoi(line.c_str() + 10);
      countsSeen = true;
      continue;
    }
    if (line.rfind("DROPPED ", 0) == 0) {
      trace.dropped = std::atoi(line.c_str() + 8);
      continue;
    }
    if (line.rfind("CALLS ", 0) == 0) {
      trace.counted = std::atoi(line.c_str() + 6);
      countsSeen = true;
      continue;
    }
    // The trace keeps the calls read so far but stays incomplete.
    if (countsSeen) return trace;  // calls after the counts: not a dump
    DosCall call;
    call.line = line;
    const size_t blank = line.find(' ');
    call.function = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    // The last arrow is the one that counts, so an earlier one stays in the arguments. "0D  -> 0"
    // has two blanks because its arguments are empty: the rest is " -> 0", with the arrow at its
    // start.
    const size_t arrow = rest.rfind(" -> ");
    if (arrow != std::string::npos) {
      call.result = rest.substr(arrow + 4);
      rest.resize(arrow);
    }
    call.arguments = rest;
    trace.calls.push_back(call);
  }
  // A file that could not be opened gives no lines, so the counts keep their -1 and the trace is
  // not complete.
  trace.complete = (trace.keysLeft >= 0 || trace.counted >= 0) && trace.dropped >= 0;
  return trace;
}

bool ReadScreen(const std::string& hostPath, ScreenDump& screen, std::string* error) {
  const std::string bytes = ReadHostText(hostPath);
  if (bytes.size() != 4002) {
    if (error != nullptr) {
      *error = hostPath + ": " + std::to_string(bytes.size()) + " bytes, not 4002";
    }
    return false;
  }
  // The caller's screen is cleared only once the size is right; on failure it keeps its old
  // contents.
  screen = ScreenDump();
  screen.reason = "scrdump";
  for (int row = 0; row < 25; ++row) {
    screen.rows[row].resize(80);
    for (int column = 0; column < 80; ++column) {
      // Each cell is two bytes, character then attribute: row 1, column 2 is cell 82, at bytes 164
      // and 165.
      const size_t cell = static_cast<size_t>(row * 80 + column) * 2;
      screen.rows[row][column] = bytes[cell];
      screen.attrs[row][column] = static_cast<uint8_t>(bytes[cell + 1]);
    }
  }
  screen.cursorRow = static_cast<uint8_t>(bytes[4000]);
  screen.cursorColumn = static_cast<uint8_t>(bytes[4001]);
  return true;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string RecordErrorlevel(const std::string& dosFile) {
  // "if errorlevel N" holds for N and above: the first that holds, from 255 down, is the value.
  // Labels of at most 8 characters, as DOS compares no more.
  static std::atomic<unsigned> calls{0};
  // The counter gives two letters, 27 becoming "BB", and starts again after 676 calls. With the E
  // and up to three digits a label has at most six characters.
  const unsigned call = calls++ % (26 * 26);
  const std::string prefix =
      std::string("E") + static_cast<char>('A' + call / 26) + static_cast<char>('A' + call % 26);
  std::string lines;
  for (int level = 255; level >= 1; --level) {
    lines +=
        "if errorlevel " + std::to_string(level) + " goto " + prefix + std::to_string(level) + "\n";
  }
  // Reached when not even level 1 holds, so the value is 0. Each block ends with a jump to the X
  // label, or it would run on into the next one and overwrite the number.
  lines += "echo 0 >" + dosFile + "\ngoto " + prefix + "X\n";
  for (int level = 255; level >= 1; --level) {
    lines += ":" + prefix + std::to_string(level) + "\necho " + std::to_string(level) + " >" +
             dosFile + "\ngoto " + prefix + "X\n";
  }
  return lines + ":" + prefix + "X\n";
}

int ReadErrorlevel(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return -1;
  // "echo 12 >file" leaves a blank and a line end after the number, which are cut before the
  // digits are checked.
  std::string text(std::istreambuf_iterator<char>(in), {});
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (text.empty() || text.size() > 3) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 255 ? value : -1;
}

std::string DosStampOf(const std::string& hostPath) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) return "";
  struct tm local;
  localtime_r(&status.st_mtime, &local);
  // Years count from 1980, above four bits of month and five of day: 26 June 1994 is 14 << 9 | 6
  // << 5 | 26, or 1CDA.
  const unsigned date = (local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
  // DOS stores seconds in steps of two, so 20:00:30 and 20:00:31 both give A00F.
  const unsigned time = local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
  char text[16];
  std::snprintf(text, sizeof text, "%04X %04X", date, time);
  return text;
}
