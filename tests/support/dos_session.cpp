/*
 * Keeps a host folder that serves as drive C: and runs batches on it through the backend of the
 * chosen emulator. Files reach and leave the drive through Path, which maps a relative name to a
 * host path. Run first lets the backend refuse the options, then writes RUN.BAT from the backend's
 * opening lines and the caller's, and hands the session to the backend. Programs and key scripts
 * that the batch needs have to be on the drive before Run is called.
 */
#include "support/dos_session.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <sstream>
#include <type_traits>
#include <variant>

#include "support/dos_backend.h"

namespace fs = std::filesystem;

// The choice's alternatives stand in the order of DosEmulator, so that its index names the
// emulator.
template <DosEmulator emulator, typename Options>
constexpr bool kChoiceAt =
    std::is_same_v<std::variant_alternative_t<static_cast<size_t>(emulator), DosEmulatorChoice>,
                   Options>;
static_assert(kChoiceAt<DosEmulator::kDosBox, DosBoxOptions> &&
              kChoiceAt<DosEmulator::kDosBoxXWasm, DosBoxXOptions> &&
              kChoiceAt<DosEmulator::kFreeDos, FreeDosOptions>);

DosEmulatorChoice DosEmulatorOptions(DosEmulator emulator) {
  switch (emulator) {
    case DosEmulator::kDosBox:
      break;
    case DosEmulator::kDosBoxXWasm:
      return DosBoxXOptions{};
    case DosEmulator::kFreeDos:
      return FreeDosOptions{};
  }
  return DosBoxOptions{};
}

// The cast holds only while the variant's order matches the enumerators, which the static_assert
// above checks; a new emulator needs an entry there too.
DosEmulator EmulatorOf(const DosRunOptions& options) {
  return static_cast<DosEmulator>(options.emulator.index());
}

DosSession::DosSession() {
  drive_ = root_.Path("c");
  fs::create_directory(drive_);
  fs::create_directory(root_.Path("home"));
}

DosSession::~DosSession() = default;

std::string DosSession::Path(const std::string& relative) const {
  fs::path path = drive_;
  std::string part;
  std::stringstream parts(relative);
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    fs::path exact = path / part;
    std::error_code error;
    // Only a name missing as written is searched for, so an exact match wins over one that differs
    // in case. With no match at all the name stays as given, which lets Write and MakeDir create
    // it.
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

void DosSession::Write(const std::string& relative, const std::string& bytes) const {
  const std::string path = Path(relative);
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  WriteHostText(path, bytes);
}

std::string DosSession::Read(const std::string& relative) const {
  return ReadHostText(Path(relative));
}

bool DosSession::Exists(const std::string& relative) const {
  std::error_code error;
  return fs::exists(Path(relative), error);
}

void DosSession::MakeDir(const std::string& relative) const {
  std::error_code error;
  fs::create_directories(Path(relative), error);
  if (error) ADD_FAILURE() << "cannot make " << relative << ": " << error.message();
}

void DosSession::CopyProgram(const std::string& program, const std::string& as) const {
  const std::string from = std::string(VELOMAR_BINARY_DIR) + "/tests/dos/" + program;
  std::error_code error;
  fs::copy_file(from, Path(as.empty() ? program : as), fs::copy_options::overwrite_existing, error);
  if (error) ADD_FAILURE() << "cannot copy " << from << ": " << error.message();
}

std::string DosSession::SetVariableLine(DosEmulator emulator, const std::string& name,
                                        const std::string& value) const {
  return BackendOf(emulator).SetVariableLine(*this, name, value);
}

void DosSession::WriteKeyScript(const std::string& relative, const std::string& description) const {
  WriteKeyScript(relative, ParseKeys(description));
}

void DosSession::WriteKeyScript(const std::string& relative,
                                const std::vector<uint16_t>& keys) const {
  std::string bytes;
  for (uint16_t key : keys) {
    // Low byte first: Enter, 0x1C0D, is stored as 0D 1C.
    bytes += static_cast<char>(key & 0xFF);
    bytes += static_cast<char>(key >> 8);
  }
  Write(relative, bytes);
}

DosRun DosSession::Run(const std::vector<std::string>& batchLines, const DosRunOptions& options) {
  const DosBackend& backend = BackendOf(EmulatorOf(options));
  // Asked before RUN.BAT is written, so a refused run leaves the drive as it was; the reason goes
  // into both the test failure and the returned log.
  const std::string refusal = backend.Refusal(options);
  if (!refusal.empty()) {
    ADD_FAILURE() << DosEmulatorName(EmulatorOf(options)) << ": " << refusal;
    DosRun run;
    run.log = refusal;
    return run;
  }
  std::string batch = "@echo off\r\n" + backend.BatchStart(*this, options);
  for (const std::string& lines : batchLines) {
    std::stringstream in(lines);
    std::string line;
    // An entry may hold several lines, ended by LF or CR LF; a CR at the end is cut first so that
    // it is not doubled. An empty string adds no line.
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      batch += line + "\r\n";
    }
  }
  Write("RUN.BAT", batch);
  return backend.Run(*this, options);
}
