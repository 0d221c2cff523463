#include "support/freedos_qemu.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/emulator_process.h"
#include "support/host_files.h"
#include "support/release_fixture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A hard disk's geometry as QEMU guesses it back from the partition table: 16 heads, 63 sectors
// a track; the partition starts on the second track, as DOS's FDISK put it.
constexpr int kHeads = 16, kSectorsPerTrack = 63;
constexpr int64_t kCylinderSectors = kHeads * kSectorsPerTrack;
constexpr int64_t kPartitionStart = kSectorsPerTrack;
const std::string kPartitionOffset = "@@" + std::to_string(kPartitionStart * 512);
constexpr int64_t kDriveCMinimumBytes = 32 << 20;
constexpr int kBootSeconds = 20;  // a start takes about one

// A program of the host by name: on PATH, or in the system folders that PATH of a user who is
// not root leaves out (mkfs.fat is in /usr/sbin).
std::string Tool(const std::string& name) {
  const std::string found = FindOnPath(name);
  if (!found.empty()) return found;
  for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/"}) {
    const std::string path = folder + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

std::string Floppy() {
  const char* floppy = std::getenv("VELOMAR_FREEDOS_FLOPPY");
  return floppy != nullptr ? floppy : "";
}

// Runs a tool (mtools, mkfs.fat); false with what it said when it failed.
bool RunTool(const std::string& name, const std::vector<std::string>& args, std::string* error) {
  const ToolRun run = RunProgram(Tool(name), args, {"MTOOLS_SKIP_CHECK=1"});
  if (run.exitCode == 0) return true;
  *error += name + " failed (" + std::to_string(run.exitCode) + "): " + run.err + run.out;
  return false;
}

// The bytes a folder's files take on a FAT drive with clusters of at most 4 KB, with a cluster
// for each folder.
int64_t SpaceFor(const std::string& folder) {
  int64_t bytes = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    const int64_t size =
        entry.is_regular_file(error) ? static_cast<int64_t>(entry.file_size(error)) : 0;
    bytes += (size + 4095) / 4096 * 4096 + (entry.is_directory(error) ? 4096 : 0);
  }
  return bytes;
}

// The CHS bytes of a partition table entry for the sector.
void PutChs(uint8_t* at, int64_t sector) {
  int64_t cylinder = sector / kCylinderSectors;
  int head = static_cast<int>(sector / kSectorsPerTrack % kHeads);
  int inTrack = static_cast<int>(sector % kSectorsPerTrack + 1);
  if (cylinder > 1023) cylinder = 1023, head = kHeads - 1, inTrack = kSectorsPerTrack;
  at[0] = static_cast<uint8_t>(head);
  at[1] = static_cast<uint8_t>((cylinder >> 2 & 0xC0) | inTrack);
  at[2] = static_cast<uint8_t>(cylinder);
}

// Copies the files and folders of the host folder (when given) into the root of the mtools drive
// ("disk.img@@32256", or a diskette image), keeping their dates.
bool FillDrive(const std::string& drive, const std::string& folder, std::string* error) {
  std::vector<std::string> args = {"-s", "-m", "-D", "o", "-i", drive};
  const size_t options = args.size();
  std::error_code ignored;
  if (!folder.empty())
    for (const auto& item : fs::directory_iterator(folder, ignored)) args.push_back(item.path());
  if (args.size() == options) return true;  // nothing to copy
  args.push_back("::/");
  return RunTool("mcopy", args, error);
}

// A hard disk image of whole cylinders, at least bytes long: an MBR with one active partition
// from sector 63 to the end, formatted as FAT12 below 16 MB and FAT16 from there on, and filled
// with the files and folders of the folder.
bool MakeHardDisk(const std::string& image, int64_t bytes, const std::string& label,
                  const std::string& folder, std::string* error) {
  const int64_t cylinders =
      (bytes / 512 + kPartitionStart + kCylinderSectors - 1) / kCylinderSectors;
  const int64_t sectors = cylinders * kCylinderSectors, partition = sectors - kPartitionStart;
  const bool fat16 = sectors * 512 >= (16 << 20);
  std::error_code ignored;
  fs::remove(image, ignored);
  WriteHostText(image, "");
  fs::resize_file(image, static_cast<uintmax_t>(sectors * 512), ignored);
  if (!RunTool("mkfs.fat",
               {"--offset", std::to_string(kPartitionStart), "-h", std::to_string(kPartitionStart),
                "-g", std::to_string(kHeads) + "/" + std::to_string(kSectorsPerTrack), "-F",
                fat16 ? "16" : "12", "-n", label, image, std::to_string(partition / 2)},
               error))
    return false;
  // The partition table's one entry and the signature.
  uint8_t entry[16] = {0x80};
  PutChs(entry + 1, kPartitionStart);
  entry[4] = !fat16 ? 0x01 : partition < 65536 ? 0x04 : 0x06;
  PutChs(entry + 5, sectors - 1);
  for (int i = 0; i < 4; ++i) {
    entry[8 + i] = static_cast<uint8_t>(kPartitionStart >> (8 * i));
    entry[12 + i] = static_cast<uint8_t>(partition >> (8 * i));
  }
  std::fstream disk(image, std::ios::in | std::ios::out | std::ios::binary);
  disk.seekp(446);
  disk.write(reinterpret_cast<const char*>(entry), sizeof entry);
  disk.seekp(510);
  disk.write("\x55\xAA", 2);
  if (!disk.flush()) {
    *error += "cannot write the partition table of " + image + "\n";
    return false;
  }
  return FillDrive(image + kPartitionOffset, folder, error);
}

// Empties the host folder and copies into it everything on the drive of the image (an mtools
// drive: "disk.img@@32256").
bool ExtractDrive(const std::string& drive, const std::string& folder, std::string* error) {
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  for (const auto& item : fs::directory_iterator(folder, ignored))
    fs::remove_all(item.path(), ignored);
  const ToolRun listing =
      RunProgram(Tool("mdir"), {"-b", "-i", drive, "::/"}, {"MTOOLS_SKIP_CHECK=1"});
  if (listing.exitCode == 0 && listing.out.empty()) return true;  // nothing on it
  return RunTool("mcopy", {"-s", "-m", "-n", "-i", drive, "::*", folder + "/"}, error);
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// The string value that begins at the quote at, JSON escapes undone (\uXXXX only below 256).
std::string JsonStringAt(const std::string& json, size_t at) {
  std::string text;
  for (size_t i = at + 1; i < json.size() && json[i] != '"'; ++i) {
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

// QEMU's machine protocol over its Unix socket: one JSON object a line, events among the replies.
class Qmp {
 public:
  ~Qmp() {
    if (fd_ >= 0) close(fd_);
  }
  // Connects once QEMU listens, before the deadline and while the process runs, and leaves the
  // greeting's capabilities negotiation done.
  bool Connect(const std::string& path, Clock::time_point deadline, EmulatorProcess& qemu) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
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
  // Sends the command and returns its reply line ("return" or "error"), or empty when none came.
  std::string Execute(const std::string& command, const std::string& arguments = "") {
    std::string request = "{\"execute\": " + JsonString(command);
    if (!arguments.empty()) request += ", \"arguments\": " + arguments;
    request += "}\n";
    if (fd_ < 0 ||
        write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
      return "";
    std::string line;
    while (ReadLine(&line))
      if (line.find("\"return\"") != std::string::npos ||
          line.find("\"error\"") != std::string::npos)
        return line;
    return "";
  }
  // A command of the human monitor ("sendkey ctrl-pause"); its output.
  std::string Human(const std::string& commandLine) {
    const std::string reply =
        Execute("human-monitor-command", "{\"command-line\": " + JsonString(commandLine) + "}");
    const size_t at = reply.find("\"return\": \"");
    return at == std::string::npos ? reply : JsonStringAt(reply, at + 10);
  }

 private:
  bool ReadLine(std::string* line) {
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
      pending_.append(buffer, static_cast<size_t>(got));
    }
    *line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return true;
  }

  int fd_ = -1;
  std::string pending_;
};

// The guest's text screen: the page shown, in video memory (B000h in mode 7, B800h in the
// others), with the cursor of that page, from the BIOS data area.
bool ReadGuestScreen(Qmp& qmp, const std::string& work, ScreenDump* screen) {
  const std::string bdaFile = work + "/bda.bin", screenFile = work + "/screen.bin";
  if (qmp.Execute("pmemsave",
                  "{\"val\": 1024, \"size\": 256, \"filename\": " + JsonString(bdaFile) + "}")
          .find("\"return\"") == std::string::npos)
    return false;
  const std::vector<uint8_t> bda = ReadHostFile(bdaFile);
  if (bda.size() != 256) return false;
  const unsigned mode = bda[0x49], page = bda[0x62] & 7, start = bda[0x4E] | bda[0x4F] << 8;
  const unsigned base = (mode == 7 ? 0xB0000 : 0xB8000) + start;
  if (qmp.Execute("pmemsave", "{\"val\": " + std::to_string(base) +
                                  ", \"size\": 4000, \"filename\": " + JsonString(screenFile) + "}")
          .find("\"return\"") == std::string::npos)
    return false;
  std::vector<uint8_t> cells = ReadHostFile(screenFile);
  cells.push_back(bda[0x51 + 2 * page]);  // row, then column, as SCRDUMP writes them
  cells.push_back(bda[0x50 + 2 * page]);
  WriteHostFile(screenFile, cells);
  if (!ReadScreen(screenFile, *screen)) return false;
  screen->reason = "qemu";
  return true;
}

// The mark that ENDVM ("ENDVM") or POWERCUT ("CUT", then the call's AX and number, words) left in
// the BIOS's intra-application area before the reset.
std::string StopMark(Qmp& qmp, const std::string& work) {
  const std::string file = work + "/ica.bin";
  qmp.Execute("pmemsave", "{\"val\": 1264, \"size\": 16, \"filename\": " + JsonString(file) + "}");
  return ReadHostText(file);
}

// Takes a power cut's mark into the run: the call's number and its AX.
bool ReadCutMark(const std::string& mark, DosBoxRun* run) {
  if (mark.size() < 7 || mark.compare(0, 3, "CUT") != 0) return false;
  const auto byte = [&](size_t at) {
    return static_cast<unsigned>(static_cast<uint8_t>(mark[at]));
  };
  char function[8];
  std::snprintf(function, sizeof function, "%04X", byte(3) | byte(4) << 8);
  run->cut = true;
  run->cutFunction = function;
  run->cutCall = static_cast<int>(byte(5) | byte(6) << 8);
  return true;
}

}  // namespace

// fsck.fat takes no offset, so it checks a copy of the partition. Beside its first line,
// "Leaving filesystem unchanged." and the summary at the end, it says only what it found; lost
// clusters are its "Reclaimed n unused clusters".
DosDiskCheck CheckFatDrive(const std::string& image, int64_t start, const std::string& work) {
  DosDiskCheck check;
  const std::string partition = work + "/c-partition.img";
  {
    std::ifstream in(image, std::ios::binary);
    std::ofstream out(partition, std::ios::binary | std::ios::trunc);
    in.seekg(start * 512);
    out << in.rdbuf();
    if (!out) {
      check.report = "cannot copy the partition of " + image;
      return check;
    }
  }
  const std::vector<uint8_t> boot = ReadHostFile(partition);
  if (boot.size() >= 512) check.clusterBytes = (boot[11] | boot[12] << 8) * boot[13];
  const ToolRun run = RunProgram(Tool("fsck.fat"), {"-n", partition});
  std::error_code ignored;
  fs::remove(partition, ignored);
  check.ran = run.exitCode >= 0;
  check.exitCode = run.exitCode;
  check.report = run.out + run.err;
  std::stringstream lines(check.report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
        line == "Leaving filesystem unchanged." || line.rfind(partition + ":", 0) == 0)
      continue;
    if (line.rfind("Reclaimed ", 0) == 0 && line.find(" unused cluster") != std::string::npos)
      check.lostClusters += std::atoi(line.c_str() + 10);
    else
      check.otherFindings.push_back(line);
  }
  return check;
}

namespace {

std::string ScreenText(const ScreenDump& screen) {
  std::string text;
  for (int row = 0; row < 25; ++row) text += screen.TrimmedRow(row) + "\n";
  return text;
}

// The unshifted key of each printable character, US layout, and the sendkey names of the keys
// that are not letters or digits.
struct KeyName {
  char plain, shifted;
  const char* name;
};
const KeyName kKeyNames[] = {
    {'-', '_', "minus"},
    {'=', '+', "equal"},
    {'[', '{', "bracket_left"},
    {']', '}', "bracket_right"},
    {';', ':', "semicolon"},
    {'\'', '"', "apostrophe"},
    {'`', '~', "grave_accent"},
    {'\\', '|', "backslash"},
    {',', '<', "comma"},
    {'.', '>', "dot"},
    {'/', '?', "slash"},
    {'1', '!', "1"},
    {'2', '@', "2"},
    {'3', '#', "3"},
    {'4', '$', "4"},
    {'5', '%', "5"},
    {'6', '^', "6"},
    {'7', '&', "7"},
    {'8', '*', "8"},
    {'9', '(', "9"},
    {'0', ')', "0"},
};

std::string CharacterKey(char c) {
  if (c == ' ') return "spc";
  if (c >= 'a' && c <= 'z') return std::string(1, c);
  if (c >= 'A' && c <= 'Z') return "shift-" + std::string(1, static_cast<char>(c - 'A' + 'a'));
  for (const KeyName& key : kKeyNames) {
    if (c == key.plain) return key.name;
    if (c == key.shifted) return std::string("shift-") + key.name;
  }
  throw std::invalid_argument(std::string("no key types \"") + c + "\"");
}

std::string NamedQemuKey(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, const char*> kNamed[] = {
      {"enter", "ret"},
      {"esc", "esc"},
      {"tab", "tab"},
      {"backspace", "backspace"},
      {"space", "spc"},
      {"up", "up"},
      {"down", "down"},
      {"left", "left"},
      {"right", "right"},
      {"home", "home"},
      {"end", "end"},
      {"pgup", "pgup"},
      {"pgdn", "pgdn"},
      {"ins", "insert"},
      {"del", "delete"},
      {"pause", "pause"},
      {"ctrl-break", "ctrl-pause"},
  };
  for (const auto& [from, to] : kNamed)
    if (lower == from) return to;
  if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
    const std::vector<uint16_t> key = ParseKeys("{" + name + "}");  // F1-F10, or it throws
    return "f" + std::to_string((key[0] >> 8) - 0x3A);
  }
  if (lower.size() == 6 && lower.rfind("ctrl-", 0) == 0 && lower[5] >= 'a' && lower[5] <= 'z')
    return lower;
  ParseKeys("{" + name + "}");  // throws for names it does not know
  throw std::invalid_argument("{" + name + "} cannot be typed on the keyboard");
}

// Types the keys of a step, each held 30 ms with a pause after it, so that the keyboard
// controller's queue never overflows whatever the guest is doing.
void TypeKeys(Qmp& qmp, const std::string& keys, std::string* log) {
  for (const std::string& key : QemuKeys(keys)) {
    const std::string said = qmp.Human("sendkey " + key + " 30");
    if (!said.empty()) *log += "sendkey " + key + ": " + said + "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

// A copy of the boot floppy with the session's CONFIG.SYS (BREAK, a larger environment for long
// variables), its AUTOEXEC.BAT and ENDVM.COM; boot is a folder for the files on their way.
bool MakeBootFloppy(const std::string& image, const std::string& boot, const DosBoxOptions& options,
                    std::string* error) {
  std::error_code ignored;
  fs::copy_file(Floppy(), image, fs::copy_options::overwrite_existing, ignored);
  fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                  ignored);
  fs::create_directories(boot, ignored);
  WriteHostText(boot + "/CONFIG.SYS",
                std::string("SWITCHES=/N\r\nDOS=HIGH\r\nFILES=20\r\n") +
                    "BUFFERS=20\r\nBREAK=" + (options.breakOn ? "ON" : "OFF") +
                    "\r\nSHELL=A:\\COMMAND.COM /E:2048 /MSG /P\r\n");
  // The power cut's tracer goes resident before the batch, and its log onto A: after it, so that
  // C: holds only what the batch wrote.
  const bool cut = !options.powerCut.program.empty();
  const std::string tracer = cut ? "A:\\POWERCUT " + options.powerCut.program + " " +
                                       std::to_string(options.powerCut.atCall) + "\r\n"
                                 : "";
  WriteHostText(boot + "/AUTOEXEC.BAT", "@echo off\r\ncls\r\nset PATH=A:\\\r\n" + tracer +
                                            "C:\r\ncd \\\r\ncall C:\\RUN.BAT\r\n" +
                                            (options.exitAfterBatch ? "" : "A:\\COMMAND.COM\r\n") +
                                            (cut ? "A:\\POWERCUT /DUMP A:\\CALLS.TXT\r\n" : "") +
                                            "A:\\ENDVM\r\n");
  std::vector<std::string> args = {"-o", "-i", image, boot + "/CONFIG.SYS", boot + "/AUTOEXEC.BAT"};
  std::vector<std::string> programs = {"ENDVM.COM"};
  if (cut) programs.push_back("POWERCUT.COM");
  for (const std::string& program : programs) {
    fs::copy_file(VELOMAR_BINARY_DIR "/tests/dos/" + program, boot + "/" + program,
                  fs::copy_options::overwrite_existing, ignored);
    args.push_back(boot + "/" + program);
  }
  args.push_back("::/");
  return RunTool("mcopy", args, error);
}

// The session's batch onto the disk image that a run left, unless the same batch is there.
bool PutBatch(const std::string& drive, const std::string& folder, std::string* error) {
  const ToolRun there =
      RunProgram(Tool("mtype"), {"-i", drive, "::/RUN.BAT"}, {"MTOOLS_SKIP_CHECK=1"});
  if (there.exitCode == 0 && there.out == ReadHostText(folder + "/RUN.BAT")) return true;
  return RunTool("mcopy", {"-o", "-m", "-i", drive, folder + "/RUN.BAT", "::/"}, error);
}

}  // namespace

std::vector<std::string> QemuKeys(const std::string& description) {
  std::vector<std::string> keys;
  for (size_t at = 0; at < description.size(); ++at) {
    const char c = description[at];
    if (c == '{' && at + 1 < description.size() && description[at + 1] == '{') {
      keys.push_back(CharacterKey('{'));
      ++at;
    } else if (c == '{') {
      const size_t end = description.find('}', at);
      if (end == std::string::npos || end == at + 1)
        throw std::invalid_argument("unfinished key name in \"" + description + "\"");
      keys.push_back(NamedQemuKey(description.substr(at + 1, end - at - 1)));
      at = end;
    } else {
      keys.push_back(CharacterKey(c));
    }
  }
  return keys;
}

bool FreeDosFloppyNamed() {
  return std::getenv("VELOMAR_FREEDOS_FLOPPY") != nullptr;
}

std::string MissingForFreeDos() {
  if (!FreeDosFloppyNamed())
    return "the FreeDOS boot floppy (VELOMAR_FREEDOS_FLOPPY, which .ci/run sets)";
  if (!fs::is_regular_file(Floppy())) return "the FreeDOS boot floppy " + Floppy();
  if (Tool("qemu-system-i386").empty()) return "qemu-system-i386 (Debian package qemu-system-x86)";
  for (const char* tool : {"mcopy", "mdir"})
    if (Tool(tool).empty()) return std::string(tool) + " (Debian package mtools)";
  if (Tool("mkfs.fat").empty()) return "mkfs.fat (Debian package dosfstools)";
  const std::string endvm = VELOMAR_BINARY_DIR "/tests/dos/ENDVM.COM";
  if (!fs::exists(endvm)) return endvm;
  return "";
}

namespace {

// The sector of the disk image that holds byte offset of the host file, whose copy is on the
// image: found by its 512 bytes (the file's sector there, which a cluster always begins), so
// that no file system layout needs reading. -1 with error set when no sector matches.
int64_t SectorHolding(const std::string& image, const std::string& file, int64_t offset,
                      std::string* error) {
  constexpr int64_t kSector = 512;
  std::ifstream in(file, std::ios::binary);
  in.seekg(offset / kSector * kSector);
  std::string wanted(kSector, '\0');
  if (!in.read(wanted.data(), kSector)) {
    *error = file + " holds no sector at " + std::to_string(offset);
    return -1;
  }
  std::ifstream disk(image, std::ios::binary);
  std::string sector(kSector, '\0');
  for (int64_t at = 0; disk.read(sector.data(), kSector); ++at)
    if (sector == wanted) return at;
  *error = "the copy of " + file + " on " + image + " holds no sector as its own at " +
           std::to_string(offset);
  return -1;
}

}  // namespace

DosBoxRun RunFreeDos(const std::string& work, const std::string& drive,
                     const std::string& driveDFolder, const DosBoxOptions& options) {
  DosBoxRun run;
  const std::string missing = MissingForFreeDos();
  if (!missing.empty()) {
    run.log = missing + " is missing";
    return run;
  }
  if (!options.settings.empty()) ADD_FAILURE() << "DOSBox settings do not apply to FreeDOS";
  if (!options.powerCut.program.empty() &&
      !fs::exists(VELOMAR_BINARY_DIR "/tests/dos/POWERCUT.COM"))
    ADD_FAILURE() << VELOMAR_BINARY_DIR "/tests/dos/POWERCUT.COM is missing";
  if (options.checkDisk && Tool("fsck.fat").empty())
    ADD_FAILURE() << "fsck.fat (Debian package dosfstools) is missing";
  if (!DosMachineAvailable(DosEmulator::kFreeDos, options.machine))
    ADD_FAILURE() << "QEMU has no " << options.machine << " display";
  std::string error;

  std::error_code ignored;
  const std::string floppyA = work + "/a.img";
  bool made = MakeBootFloppy(floppyA, work + "/boot", options, &error);

  // C: and D:, the folder of D: taken out of C:'s while the images are made.
  const std::string driveDFiles = work + "/d-files";
  fs::remove_all(driveDFiles, ignored);
  if (!driveDFolder.empty()) {
    fs::create_directories(driveDFolder, ignored);
    fs::rename(driveDFolder, driveDFiles, ignored);
  }
  const std::string diskC = work + "/c.img", diskD = work + "/d.img";
  if (options.sameDisk && !fs::exists(diskC)) {
    ADD_FAILURE() << "no FreeDOS run of this session left a disk to boot again";
    made = false;
  }
  if (options.sameDisk && !driveDFolder.empty())
    ADD_FAILURE() << "drive D: is made anew for every run: it cannot go with sameDisk";
  if (options.sameDisk)
    made = made && PutBatch(diskC + kPartitionOffset, drive, &error);
  else
    made = made && MakeHardDisk(diskC, std::max(kDriveCMinimumBytes, 2 * SpaceFor(drive)),
                                "DRIVE C", drive, &error);
  if (!driveDFolder.empty())
    made = made &&
           MakeHardDisk(
               diskD, SpaceFor(driveDFiles) + options.driveDFreeMegabytes * (1 << 20) + (64 << 10),
               "DRIVE D", driveDFiles, &error);

  std::string diskCDrive = "file=" + diskC + ",format=raw";
  if (made && !options.badSectorFile.empty()) {
    const int64_t sector = SectorHolding(diskC, drive + "/" + options.badSectorFile,
                                         options.badSectorOffset, &error);
    made = sector >= 0;
    const std::string config = work + "/blkdebug.cfg";
    std::ofstream(config) << "[inject-error]\nevent = \"read_aio\"\nerrno = \"5\"\nsector = \""
                          << sector << "\"\n";
    // Below the raw format, which tells blkdebug of each read it passes down.
    diskCDrive = "driver=raw,file.driver=blkdebug,file.config=" + config +
                 ",file.image.filename=" + diskC;
  }

  // Software emulation (KVM hung the boot), no window, a VGA, 16 MB. A reset, ENDVM's, stops
  // the machine rather than booting it again. Drive A: is a 1.44 MB one, B: a 2.88 MB one
  // (its diskette has room for a release); without a drive B: the BIOS reports one drive.
  std::vector<std::string> args = {"qemu-system-i386", "-accel", "tcg", "-display", "none"};
  args.insert(args.end(), {"-nodefaults", "-vga", "std", "-m", "16", "-boot", "a"});
  args.insert(args.end(), {"-action", "reboot=shutdown,shutdown=pause"});
  args.insert(args.end(), {"-qmp", "unix:" + work + "/qmp.sock,server=on,wait=off"});
  args.insert(args.end(), {"-global", "isa-fdc.fdtypeA=144", "-global",
                           options.floppyB == DosFloppy::kNone ? "isa-fdc.fdtypeB=none"
                                                               : "isa-fdc.fdtypeB=288"});
  args.insert(args.end(), {"-drive", "file=" + floppyA + ",if=floppy,index=0,format=raw"});
  args.insert(args.end(), {"-drive", diskCDrive + ",if=ide,index=0"});
  if (!driveDFolder.empty())
    args.insert(args.end(), {"-drive", "file=" + diskD + ",if=ide,index=1,format=raw"});
  if (options.floppyB == DosFloppy::kEmptyDrive) {
    args.insert(args.end(), {"-drive", "if=floppy,index=1"});
  } else if (options.floppyB == DosFloppy::kWriteProtected) {
    const std::string floppyB = work + "/b.img";
    fs::remove(floppyB, ignored);
    made = made && RunTool("mkfs.fat", {"-C", "-n", "DISKETTE", floppyB, "2880"}, &error) &&
           FillDrive(floppyB, options.floppyFolder, &error);
    args.insert(args.end(),
                {"-drive", "file=" + floppyB + ",if=floppy,index=1,format=raw,readonly=on"});
  }

  // Now and then, on a busy host, the kernel's start hangs at its probe of the disks ("-
  // InitDisk"), before anything of the session has run. AUTOEXEC.BAT clears the screen first:
  // a screen that still shows the BIOS's first line kBootSeconds after the start is such a hang,
  // and the machine starts once more (once) from the same images, which nothing has written yet,
  // with the whole time limit again.
  const std::string logFile = work + "/qemu.log";
  std::unique_ptr<EmulatorProcess> qemu;
  std::unique_ptr<Qmp> qmp;
  Clock::time_point deadline, bootDeadline;
  const auto startMachine = [&] {
    qemu = std::make_unique<EmulatorProcess>();
    qmp = std::make_unique<Qmp>();
    fs::remove(work + "/qmp.sock", ignored);
    deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bootDeadline = Clock::now() + std::chrono::seconds(kBootSeconds);
    return qemu->Start(args, EnvironmentWithout({}), logFile) &&
           qmp->Connect(work + "/qmp.sock", deadline, *qemu);
  };
  if (made) run.started = startMachine();
  std::string notes;
  bool stopped = false, bootChecked = false;
  size_t step = 0;
  while (run.started && Clock::now() < deadline && !qemu->Ended()) {
    stopped = qmp->Execute("query-status").find("\"running\": false") != std::string::npos;
    if (stopped) break;
    ScreenDump screen;
    if (!bootChecked && Clock::now() > bootDeadline) {
      bootChecked = true;
      if (ReadGuestScreen(*qmp, work, &screen) && screen.TrimmedRow(0).rfind("SeaBIOS", 0) == 0) {
        notes += "the kernel's start hung, the machine started again:\n" + screen.Picture();
        qemu->Kill();
        run.started = startMachine();
        continue;
      }
    }
    if (step < options.keySteps.size()) {
      const DosKeyStep& next = options.keySteps[step];
      if (ReadGuestScreen(*qmp, work, &screen) && screen.Find(next.waitForText)) {
        run.stepScreens.push_back(screen);
        TypeKeys(*qmp, next.keys, &notes);
        ++step;
        continue;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  if (run.started && !qemu->Ended()) {
    if (ReadGuestScreen(*qmp, work, &run.screen)) run.screenText = ScreenText(run.screen);
    const std::string mark = stopped ? StopMark(*qmp, work) : "";
    run.endedInTime = mark.rfind("ENDVM", 0) == 0;
    if (!options.powerCut.program.empty() && ReadCutMark(mark, &run))
      notes += "the power was cut before call " + std::to_string(run.cutCall) + " (AX " +
               run.cutFunction + ")\n";
    else if (stopped && !run.endedInTime)
      notes += "the machine reset before ENDVM ran\n";
    qmp->Execute("quit");
    int status = 0;
    qemu->WaitUntil(Clock::now() + std::chrono::seconds(5), &status);
    qemu->Kill();
  }
  run.exitStatus = run.endedInTime ? 0 : -1;
  if (step < options.keySteps.size() && run.started)
    notes += "no screen showed \"" + options.keySteps[step].waitForText + "\"\n";
  if (!run.endedInTime && !stopped && run.started)
    notes += "(stopped after " + std::to_string(options.timeoutSeconds) + " seconds)\n";

  // What DOS left on the drives goes back into their folders (D:'s own files, when it never ran).
  if (run.started && !ExtractDrive(diskC + kPartitionOffset, drive, &error)) ADD_FAILURE() << error;
  if (run.started && options.checkDisk) run.diskCheck = CheckFatDrive(diskC, kPartitionStart, work);
  // The tracer's log, from the floppy, of a run that went to its end.
  if (run.endedInTime && !options.powerCut.program.empty()) {
    const std::string log = work + "/calls.txt";
    fs::remove(log, ignored);
    if (RunTool("mcopy", {"-o", "-n", "-i", floppyA, "::/CALLS.TXT", log}, &error))
      run.calls = ReadTrace(log);
  }
  if (!driveDFolder.empty()) {
    if (!run.started) {
      fs::rename(driveDFiles, driveDFolder, ignored);
    } else if (!ExtractDrive(diskD + kPartitionOffset, driveDFolder, &error)) {
      ADD_FAILURE() << error;
    }
  }
  run.log = ReadHostText(logFile) + (qemu ? qemu->error() : "") + error + notes +
            (run.screenText.empty() ? "" : "the last screen:\n" + run.screen.Picture());
  return run;
}
