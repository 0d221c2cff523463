/*
 * Runs a batch under DOSBox, DOSBox-X in Node or FreeDOS, and converts between what tests describe
 * and what DOS programs read and leave. A session's Run turns the batch lines into RUN.BAT in the
 * drive folder, then either hands over to RunFreeDos or writes the configuration and starts a host
 * process through RunWithTimeLimit. Key descriptions become 16-bit codes in ParseKeys, and
 * WriteKeyScript stores them on the drive. RecordErrorlevel supplies batch lines whose file
 * ReadErrorlevel understands, while ReadTrace and ReadScreen interpret dumps made during a run.
 */
#include "support/dosbox.h"

#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/emulator_process.h"
#include "support/freedos_qemu.h"

namespace fs = std::filesystem;

namespace {

// DOSBox runs with these whatever the user's own configuration says.
const char kConfig[] =
    "[sdl]\n"
    "fullscreen=false\n"
    "output=surface\n"
    "autolock=false\n"
    "waitonerror=false\n"
    "[dosbox]\n"
    "machine=svga_s3\n"
    "memsize=16\n"
    "[cpu]\n"
    "core=auto\n"
    "cycles=max\n"
    "[mixer]\n"
    "nosound=true\n"
    "[midi]\n"
    "mpu401=none\n"
    "mididevice=none\n"
    "[sblaster]\n"
    "sbtype=none\n"
    "[gus]\n"
    "gus=false\n"
    "[speaker]\n"
    "pcspeaker=false\n"
    "tandy=off\n"
    "disney=false\n"
    "[joystick]\n"
    "joysticktype=none\n"
    "[serial]\n"
    "serial1=disabled\n"
    "serial2=disabled\n"
    "[dos]\n"
    "keyboardlayout=none\n"
    "[autoexec]\n";

// Runs the program (args[0], found on PATH) with its output in the log file, and kills it at the
// time limit.
DosBoxRun RunWithTimeLimit(const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& logFile,
                           int timeoutSeconds) {
  DosBoxRun run;
  EmulatorProcess process;
  run.started = process.Start(args, env, logFile);
  if (run.started) {
    // The deadline uses the steady clock, so a change of the host's time of day does not move it.
    // Kill follows in either case, also after an end in time.
    run.endedInTime = process.WaitUntil(
        std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds), &run.exitStatus);
    process.Kill();
  }
  run.log = ReadHostText(logFile) + process.error();
  if (!run.endedInTime && run.started) {
    run.log += "\n(killed after " + std::to_string(timeoutSeconds) + " seconds)";
  }
  return run;
}

}  // namespace

bool DosBoxAvailable() {
  return !FindOnPath("dosbox").empty();
}

const char* DosEmulatorName(DosEmulator emulator) {
  switch (emulator) {
    case DosEmulator::kDosBox:
      return "DOSBox";
    case DosEmulator::kDosBoxXWasm:
      return "DOSBoxX";
    case DosEmulator::kFreeDos:
      return "FreeDOS";
  }
  return "?";
}

bool DosEmulatorAvailable(DosEmulator emulator) {
  switch (emulator) {
    case DosEmulator::kDosBox:
      return DosBoxAvailable();
    case DosEmulator::kDosBoxXWasm:
      return !FindOnPath("node").empty() &&
             fs::exists(VELOMAR_SOURCE_DIR "/web/node_modules/emulators/package.json");
    case DosEmulator::kFreeDos:
      return MissingForFreeDos().empty();
  }
  return false;
}

std::string DosShell(DosEmulator emulator) {
  return emulator == DosEmulator::kFreeDos ? "A:\\COMMAND.COM" : "Z:\\COMMAND.COM";
}

bool DosKeepsFileDates(DosEmulator emulator) {
  return emulator == DosEmulator::kFreeDos;
}

std::string DosStampOf(const std::string& hostPath) {
  struct stat status;
  if (stat(hostPath.c_str(), &status) != 0) return "";
  struct tm local;
  localtime_r(&status.st_mtime, &local);
  // Packs the two words as DOS does: years from 1980 where tm_year counts from 1900 (124 becomes
  // 44), months from 1, and seconds halved, so an odd second is lost. A local time of 13:45:30
  // packs 13, 45 and 15 into 6DAF.
  const unsigned date = (local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday;
  const unsigned time = local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2;
  char text[16];
  std::snprintf(text, sizeof text, "%04X %04X", date, time);
  return text;
}

bool DosMachineAvailable(DosEmulator emulator, const std::string& machine) {
  return emulator != DosEmulator::kFreeDos || machine == "svga_s3";
}

// Returns the first thing missing, or an empty string, and sets required in every case, so the
// pointer must not be null. The environment variable decides required, but when FreeDOS itself
// lacks something, the answer of FreeDosFloppyNamed replaces it.
std::string MissingForDosTest(DosEmulator emulator, std::initializer_list<std::string> files,
                              bool* required) {
  *required = std::getenv("VELOMAR_REQUIRE_DOSBOX") != nullptr;
  if (emulator == DosEmulator::kFreeDos) {
    const std::string missing = MissingForFreeDos();
    if (!missing.empty()) {
      *required = FreeDosFloppyNamed();
      return missing;
    }
  } else if (!DosEmulatorAvailable(emulator)) {
    return emulator == DosEmulator::kDosBox
               ? "DOSBox (dosbox on PATH, Debian package dosbox)"
               : "DOSBox-X (node on PATH and web/node_modules, scripts/setup-debian.sh)";
  }
  for (const std::string& file : files)
    if (!fs::exists(file)) return file;
  return "";
}

// ---------------------------------------------------------------- session

DosBoxSession::DosBoxSession() {
  drive_ = root_.Path("c");
  fs::create_directory(drive_);
  fs::create_directory(root_.Path("home"));
}

DosBoxSession::~DosBoxSession() = default;

std::string DosBoxSession::Path(const std::string& relative) const {
  fs::path path = drive_;
  std::string part;
  std::stringstream parts(relative);
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    fs::path exact = path / part;
    std::error_code error;
    // Each folder level is resolved on its own, so "sub/file.txt" finds SUB/FILE.TXT. A part that
    // matches nothing is kept as written, and for the parts below it there is no folder left to
    // list.
    if (!fs::exists(exact, error) && fs::is_directory(path, error)) {
      for (const auto& entry : fs::directory_iterator(path, error)) {
        if (strcasecmp(entry.path().filename().c_str(), part.c_str()) == 0) {
          exact = entry.path();
          break;
        }
      }
    }
    path = exact;
  }
  return path.string();
}

void DosBoxSession::Write(const std::string& relative, const std::string& bytes) const {
  const std::string path = Path(relative);
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  WriteHostText(path, bytes);
}

std::string DosBoxSession::Read(const std::string& relative) const {
  return ReadHostText(Path(relative));
}

bool DosBoxSession::Exists(const std::string& relative) const {
  std::error_code error;
  return fs::exists(Path(relative), error);
}

void DosBoxSession::MakeDir(const std::string& relative) const {
  std::error_code error;
  fs::create_directories(Path(relative), error);
  if (error) ADD_FAILURE() << "cannot make " << relative << ": " << error.message();
}

void DosBoxSession::CopyProgram(const std::string& program, const std::string& as) const {
  const std::string from = std::string(VELOMAR_BINARY_DIR) + "/tests/dos/" + program;
  std::error_code error;
  fs::copy_file(from, Path(as.empty() ? program : as), fs::copy_options::overwrite_existing, error);
  if (error) ADD_FAILURE() << "cannot copy " << from << ": " << error.message();
}

std::string DosBoxSession::SetVariableLine(DosEmulator emulator, const std::string& name,
                                           const std::string& value) const {
  // Under FreeDOS the call also writes to the drive, so it must come before the Run that uses the
  // line. A second call for the same name replaces the file that the earlier line reads.
  if (emulator != DosEmulator::kFreeDos) return "set " + name + "=" + value;
  CopyProgram("ENVSET.COM");
  Write(name + ".ENV", name + "=" + value + "\r\n");
  return "C:\\ENVSET C:\\" + name + ".ENV";
}

void DosBoxSession::WriteKeyScript(const std::string& relative,
                                   const std::string& description) const {
  WriteKeyScript(relative, ParseKeys(description));
}

void DosBoxSession::WriteKeyScript(const std::string& relative,
                                   const std::vector<uint16_t>& keys) const {
  std::string bytes;
  for (uint16_t key : keys) {
    bytes += static_cast<char>(key & 0xFF);
    bytes += static_cast<char>(key >> 8);
  }
  Write(relative, bytes);
}

DosBoxRun DosBoxSession::Run(const std::vector<std::string>& batchLines,
                             const DosBoxOptions& options) {
  std::string batch = "@echo off\r\n";
  // FreeDOS has BREAK in CONFIG.SYS and D: as a disk of its own.
  if (options.emulator != DosEmulator::kFreeDos && options.breakOn) batch += "break on\r\n";
  // Like BREAK, the mount comes ahead of the caller's lines, so that D: is there when the first of
  // them runs.
  if (options.emulator != DosEmulator::kFreeDos && !options.driveD.empty())
    batch += "mount d \"" + Path(options.driveD) + "\" -freesize " +
             std::to_string(options.driveDFreeMegabytes) + "\r\n";
  for (const std::string& lines : batchLines) {
    std::stringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      batch += line + "\r\n";
    }
  }
  Write("RUN.BAT", batch);
  if (options.emulator == DosEmulator::kFreeDos)
    return RunFreeDos(root_.path(), drive_, options.driveD.empty() ? "" : Path(options.driveD),
                      options);
  const std::string config = root_.Path("dosbox.conf");
  std::string settings = kConfig;
  const std::string defaultMachine = "machine=svga_s3";
  // The default has to stand in kConfig word for word; if find did not meet it, replace would
  // throw std::out_of_range.
  settings.replace(settings.find(defaultMachine), defaultMachine.size(),
                   "machine=" + options.machine);
  // Goes in ahead of [autoexec], since lines after that heading are commands for DOSBox to run,
  // not settings.
  settings.insert(settings.find("[autoexec]"), options.settings + "\n");
  WriteHostText(config, settings);

  // The inherited values are taken out before the new ones are added, so that each name stands
  // once in the environment.
  std::vector<std::string> env = EnvironmentWithout({"HOME", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"});
  env.push_back("HOME=" + root_.Path("home"));  // DOSBox writes its default configuration there
  env.push_back("SDL_VIDEODRIVER=dummy");
  env.push_back("SDL_AUDIODRIVER=dummy");

  if (options.emulator == DosEmulator::kDosBoxXWasm) {
    // The runner has the batch's time limit; a margin on top for Node, the emulator's start
    // and learning the glyphs.
    std::string session = "emulator dosbox-x\ntimeout " + std::to_string(options.timeoutSeconds) +
                          "\nshell " + (options.exitAfterBatch ? "0" : "1") + "\nscrdump " +
                          VELOMAR_BINARY_DIR "/tests/dos/SCRDUMP.COM\n";
    WriteHostText(root_.Path("session.txt"), session);
    std::string steps;
    for (const DosKeyStep& step : options.keySteps)
      steps += step.waitForText + "\t" + step.keys + "\n";
    // Written even without steps, so that those from an earlier run of this session do not remain.
    WriteHostText(root_.Path("keys.txt"), steps);
    // A runner that ends before writing its screen must not leave an earlier run's text to be read
    // below as this run's.
    fs::remove(root_.Path("screen.txt"));
    DosBoxRun run =
        RunWithTimeLimit({"node", VELOMAR_SOURCE_DIR "/tests/web/run_dos_session.js", root_.path()}, env,
                         root_.Path("runner.log"), options.timeoutSeconds + 60);
    // The runner ends by itself in any case; 0 says that the batch ended in time.
    run.endedInTime = run.endedInTime && run.exitStatus == 0;
    run.screenText = ReadHostText(root_.Path("screen.txt"));
    return run;
  }
  if (!options.keySteps.empty()) ADD_FAILURE() << "key steps need DOSBox-X";
  // The -c commands run in order; call brings control back from RUN.BAT, so that the exit added
  // below is reached.
  std::vector<std::string> args = {
      "dosbox", "-conf", config, "-c",          "mount c \"" + drive_ + "\"",
      "-c",     "c:",    "-c",   "call RUN.BAT"};
  if (options.exitAfterBatch) {
    args.push_back("-c");
    args.push_back("exit");
  }
  return RunWithTimeLimit(args, env, root_.Path("dosbox.log"), options.timeoutSeconds);
}

// ---------------------------------------------------------------- ERRORLEVEL

std::string RecordErrorlevel(const std::string& dosFile) {
  // "if errorlevel N" holds for N and above: the first that holds, from 255 down, is the value.
  // Labels of at most 8 characters, as DOS compares no more.
  static std::atomic<unsigned> calls{0};
  // Each call takes the next prefix, so that several of these blocks can stand in one batch: call
  // 0 gives EAA, call 27 EBB, and after 676 calls they repeat. With a level of up to three digits
  // a label has at most six characters.
  const unsigned call = calls++ % (26 * 26);
  const std::string prefix =
      std::string("E") + static_cast<char>('A' + call / 26) + static_cast<char>('A' + call % 26);
  std::string lines;
  // For an ERRORLEVEL of 7 with prefix EAA, the tests from 255 to 8 fail and the one for 7 jumps
  // to EAA7, where 7 is written to the file.
  for (int level = 255; level >= 1; --level) {
    lines +=
        "if errorlevel " + std::to_string(level) + " goto " + prefix + std::to_string(level) + "\n";
  }
  // Reached only when no test held, so the value is 0. This goto and the one ending each block
  // below keep control from running on into a block that would overwrite the file.
  lines += "echo 0 >" + dosFile + "\ngoto " + prefix + "X\n";
  for (int level = 255; level >= 1; --level) {
    lines += ":" + prefix + std::to_string(level) + "\necho " + std::to_string(level) + " >" +
             dosFile + "\ngoto " + prefix + "X\n";
  }
  return lines + ":" + prefix + "X\n";
}

// Gives -1 for a file that is missing, empty or not a number from 0 to 255, so that it cannot be
// mistaken for a real level. The blank and CR LF that echo leaves at the end are cut first.
int ReadErrorlevel(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return -1;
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

// ---------------------------------------------------------------- keys

namespace {

// US keyboard scan codes of the printable ASCII characters 32-126.
uint8_t ScanCode(char c) {
  static const char* const kRows[] = {
      // scan code 0x02 on: the digit row, then the letter rows with their punctuation
      "1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  // Position by position the same keys as kRows, so a character and its shifted partner share a
  // code: w and W both stand second in the row that begins at 0x10 and give 0x11.
  static const char* const kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                         "|ZXCVBNM<>?"};
  static const uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2B};
  if (c == ' ') return 0x39;
  for (int row = 0; row < 4; ++row) {
    for (const char* keys : {kRows[row], kShifted[row]}) {
      const char* at = std::strchr(keys, c);
      // strchr also finds the terminating null, so c is tested to keep a null character from
      // matching the end of the first row.
      if (at != nullptr && c != '\0') return static_cast<uint8_t>(kFirst[row] + (at - keys));
    }
  }
  return 0;
}

// For a key, the scan code is in the high byte and the character in the low byte, 0 where it has
// none. The forms are tried in turn, and a name that fits none throws std::invalid_argument. Key
// names ignore case; BreakAtCreate does not.
uint16_t NamedKey(const std::string& name) {
  struct Named {
    const char* name;
    uint16_t key;
  };
  static const Named kNames[] = {
      {"enter", 0x1C0D}, {"esc", 0x011B},  {"tab", 0x0F09},  {"backspace", 0x0E08},
      {"space", 0x3920}, {"up", 0x4800},   {"down", 0x5000}, {"left", 0x4B00},
      {"right", 0x4D00}, {"home", 0x4700}, {"end", 0x4F00},  {"pgup", 0x4900},
      {"pgdn", 0x5100},  {"ins", 0x5200},  {"del", 0x5300},
  };
  for (const Named& named : kNames) {
    if (strcasecmp(name.c_str(), named.name) == 0) return named.key;
  }
  const auto allDigits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  // The length test keeps stoi to two digits. F1 gives 0x3B00 and F10 0x4400; F11 is out of range
  // and ends in the throw below.
  if ((name[0] == 'f' || name[0] == 'F') && allDigits(name.substr(1)) && name.size() <= 3) {
    const int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 10) return static_cast<uint16_t>((0x3A + number) << 8);
  }
  if (name.size() == 6 && strncasecmp(name.c_str(), "ctrl-", 5) == 0 &&
      std::isalpha(static_cast<unsigned char>(name[5]))) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[5])));
    // Ctrl-C gives 0x2E03: scan code 0x2E of the C key and control character 3.
    return static_cast<uint16_t>(ScanCode(letter) << 8 | (letter - 'a' + 1));
  }
  // Not a key: KEYFEED makes a Ctrl-Break at the n-th file creation from here on.
  if (name.rfind("BreakAtCreate:", 0) == 0) {
    // 14 is the length of "BreakAtCreate:". The count has to fit the low byte beside 0xFF: a count
    // of 3 gives 0xFF03, while 0 and 256 are refused.
    const std::string count = name.substr(14);
    if (!count.empty() && count.size() <= 3 &&
        count.find_first_not_of("0123456789") == std::string::npos) {
      const int n = std::stoi(count);
      if (n >= 1 && n <= 255) return static_cast<uint16_t>(0xFF00 | n);
    }
  }
  if (name.size() == 6 && (name.compare(0, 2, "0x") == 0 || name.compare(0, 2, "0X") == 0) &&
      name.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
    return static_cast<uint16_t>(std::stoul(name.substr(2), nullptr, 16));
  }
  throw std::invalid_argument("unknown key {" + name + "}");
}

}  // namespace

// "A{Enter}" gives 0x1E41 and 0x1C0D. A doubled opening brace stands for the character itself and
// is tested first, since a single one begins a name. A closing brace outside a name is an ordinary
// character.
std::vector<uint16_t> ParseKeys(const std::string& description) {
  std::vector<uint16_t> keys;
  for (size_t at = 0; at < description.size(); ++at) {
    const char c = description[at];
    if (c == '{' && at + 1 < description.size() && description[at + 1] == '{') {
      keys.push_back(static_cast<uint16_t>(ScanCode('{') << 8 | '{'));
      ++at;
    } else if (c == '{') {
      const size_t end = description.find('}', at);
      if (end == std::string::npos || end == at + 1) {
        throw std::invalid_argument("unfinished key name in \"" + description + "\"");
      }
      keys.push_back(NamedKey(description.substr(at + 1, end - at - 1)));
      at = end;
    } else if (c >= 32 && c <= 126) {
      keys.push_back(static_cast<uint16_t>(ScanCode(c) << 8 | static_cast<uint8_t>(c)));
    } else {
      throw std::invalid_argument("not a printable ASCII character in \"" + description + "\"");
    }
  }
  return keys;
}

// ---------------------------------------------------------------- trace and screen

std::string DosTrace::Text() const {
  std::string text;
  for (const DosCall& call : calls) text += call.line + "\n";
  return text;
}

// Takes a dump of one call per line followed by lines of counts. A call line such as "3D A.TXT ->
// 5" splits into function 3D, arguments A.TXT and result 5. A file that cannot be opened gives a
// trace without calls.
DosTrace ReadTrace(const std::string& hostPath) {
  DosTrace trace;
  std::ifstream in(hostPath, std::ios::binary);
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
    if (countsSeen) return trace;  // calls after the counts: not a dump
    DosCall call;
    call.line = line;
    const size_t blank = line.find(' ');
    call.function = line.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    // The last arrow counts, so one inside the arguments stays part of them.
    const size_t arrow = rest.rfind(" -> ");
    if (arrow != std::string::npos) {
      call.result = rest.substr(arrow + 4);
      rest.resize(arrow);
    }
    call.arguments = rest;
    trace.calls.push_back(call);
  }
  // Either KEYS LEFT or CALLS is enough, but DROPPED is needed beside it; a dropped count above 0
  // still leaves the dump complete.
  trace.complete = (trace.keysLeft >= 0 || trace.counted >= 0) && trace.dropped >= 0;
  return trace;
}

// The dump has 80 x 25 cells of two bytes, character then attribute, and two bytes for the cursor:
// 4000 + 2. With any other size the function returns false and leaves screen untouched; error may
// be null.
bool ReadScreen(const std::string& hostPath, ScreenDump& screen, std::string* error) {
  const std::string bytes = ReadHostText(hostPath);
  if (bytes.size() != 4002) {
    if (error != nullptr) {
      *error = hostPath + ": " + std::to_string(bytes.size()) + " bytes, not 4002";
    }
    return false;
  }
  screen = ScreenDump();
  screen.reason = "scrdump";
  for (int row = 0; row < 25; ++row) {
    screen.rows[row].resize(80);
    for (int column = 0; column < 80; ++column) {
      // Row 1, column 2 is cell 82, so its character is byte 164 and its attribute byte 165.
      const size_t cell = static_cast<size_t>(row * 80 + column) * 2;
      screen.rows[row][column] = bytes[cell];
      screen.attrs[row][column] = static_cast<uint8_t>(bytes[cell + 1]);
    }
  }
  screen.cursorRow = static_cast<uint8_t>(bytes[4000]);
  screen.cursorColumn = static_cast<uint8_t>(bytes[4001]);
  return true;
}

// Splits at LF and drops a CR before it, keeping blank lines. A last line without LF is kept too,
// while a text that ends in LF gets no extra empty line.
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
