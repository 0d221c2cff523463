/*
 * Gives each fuzz target the same starting state, turns its input bytes into keys, and reads back
 * what it left on the screen. Reset goes first for each input, since it maps the scratch drive and
 * queues the key script; CheckCellAccesses and the cell readers follow the run. The drive's path
 * is the only state kept here and is shared by every input of the process. KeyScript and
 * KeyCodesOf read the same bytes through two parallel tables, so a model can be fed the keys the
 * script queues.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "platform/host/terminal/host_testing.h"
#include "platform/host/terminal/terminal.h"
#include "platform/video.h"
#include "support/installer_reset.h"
#include "support/test_front_end.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {

struct Harness {
  std::string drive;
};
Harness harness;

// Runs at exit; the error_code overload keeps a failed removal from throwing there.
void RemoveDrive() {
  std::error_code ignored;
  if (!harness.drive.empty()) fs::remove_all(harness.drive, ignored);
}

// A memory-backed folder where there is one: a million inputs write a million small files.
// VELOMAR_FUZZ_SCRATCH names the folder of a whole fuzzing run (scripts/fuzz.sh).
std::string MakeDrive() {
  std::error_code error;
  const char* scratch = std::getenv("VELOMAR_FUZZ_SCRATCH");
  std::string base = scratch != nullptr && scratch[0] != '\0' ? std::string(scratch)
                     : fs::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
                         ? std::string("/dev/shm")
                         : fs::temp_directory_path().string();
  // mkdtemp replaces the X's in place, so the name must be a writable string; each process gets a
  // folder of its own.
  std::string name = base + "/velomar-fuzz-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) Fail("cannot make the scratch drive", name);
  return fs::canonical(name).string();
}

// Indexed by the input byte, in step with kNamedKeyCodes: a change to one table needs the same
// change in the other. Entry 0 must not reach the script's += as it is null.
const char* const kNamedKeys[32] = {
    nullptr,  // a new burst: the keys after it come at the next wait
    "Esc",    "Enter",  "Tab",    "Backspace", "Up",        "Down",      "Left",      "Right",
    "Home",   "End",    "PgUp",   "PgDn",      "Ins",       "Del",       "F1",        "F2",
    "F3",     "F4",     "F5",     "F6",        "F7",        "F8",        "F9",        "F10",
    "Ctrl-N", "Ctrl-Y", "Ctrl-C", "Ctrl-A",    "\"\\x00\"", "\"\\x07\"", "\"\\x1A\"",
};

// What ReadKeyCode makes of each: the character, or 128 + the scan code of an extended key (a
// typed character 0 has scan code 0).
const uint8_t kNamedKeyCodes[32] = {
    0,   27,  13,  9,   8,   200, 208, 203, 205, 199, 207, 201, 209, 210, 211, 187,
    188, 189, 190, 191, 192, 193, 194, 195, 196, 14,  25,  3,   1,   128, 7,   26,
};

}  // namespace

// abort skips atexit handlers, so the scratch folder stays behind after a failed check.
void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
  std::fflush(stderr);
  abort();
}

const std::string& Drive() {
  if (harness.drive.empty()) {
    harness.drive = MakeDrive();
    atexit(RemoveDrive);
  }
  return harness.drive;
}

std::string DrivePath(const std::string& relative) {
  return Drive() + "/" + relative;
}

void WriteHostFile(const std::string& hostPath, const uint8_t* data, size_t size) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A failed open leaves the stream in a failed state too, so this one test covers both.
  if (!out) Fail("cannot write", hostPath);
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Reset(const std::string& script) {
  ResetInstallerForTest();
  if (!HostMapDrive('C', Drive().c_str())) Fail("cannot map C:", Drive());
  std::string error;
  if (!TestFrontEnd().ScriptKeys(script.c_str(), &error))
    Fail("the key script does not parse", error);
  if (!HostSetCurrent("C:\\")) Fail("cannot enter C:\\");
}

void CheckCellAccesses() {
  uint16_t first = 0;
  const uint32_t outside = HostCellAccessesOutside(&first);
  if (outside != 0)
    Fail("a cell access outside the screen",
         std::to_string(outside) + " of them, the first at offset " + std::to_string(first));
}

// Bytes 2, 65, 0, 1 become Enter "\x41", a line break, then Esc.
std::string KeyScript(const uint8_t* data, size_t size) {
  std::string script;
  char token[16];
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    if (b == 0) {
      script += '\n';
      continue;
    }
    if (b < 32) {
      script += kNamedKeys[b];
    } else {
      // Hex for every character, so quotes and backslashes need no escaping of their own.
      std::snprintf(token, sizeof token, "\"\\x%02X\"", b);
      script += token;
    }
    script += ' ';
  }
  return script + "\n";
}

std::vector<uint8_t> KeyCodesOf(const uint8_t* data, size_t size) {
  std::vector<uint8_t> codes;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) continue;
    // Codes can coincide: byte 5 (Up) and byte 200 both give 200.
    codes.push_back(data[i] < 32 ? kNamedKeyCodes[data[i]] : data[i]);
  }
  return codes;
}

std::string Cells() {
  // The explicit length keeps zero bytes, which would end a C string.
  return std::string(reinterpret_cast<const char*>(VideoCells()), kVideoBytes);
}

// Takes every second byte, skipping attributes: row 1, column 2 starts at byte 164. The range is
// not checked, so callers must stay within the screen.
std::string CellText(int row, int column, int count) {
  const uint8_t* cells = VideoCells();
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(cells[(row * 80 + column + i) * 2]);
  return text;
}

}  // namespace fuzz
