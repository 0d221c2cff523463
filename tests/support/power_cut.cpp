/*
 * Cuts an installer run before a chosen DOS call, lets it run again on the disk the cut left, and
 * collects what is wrong afterwards. RunUncut, or a kept file that UncutRunOf loads, gives the
 * trace of a run that finishes; CutPoint turns a moment into a call number of that trace, and
 * RunWithPowerCut sets up the same situation again and cuts there. The number fits only if both
 * runs make the same calls, so Faults compares the function at the cut. Call numbers count from 1,
 * vector indexes from 0, and CutPoint's 0 means that the moment was not found.
 */
#include "support/power_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "payload/release_layout.h"
#include "support/release_fixture.h"

namespace {

const std::string kBin = VELOMAR_BINARY_DIR;
const std::string kDosInstaller = kBin + "/dos/VLINSTAL.EXE";
// Plays the old and the new VL.EXE, which differ by the text appended to it, and PKZIP in an
// upgrade.
const std::string kStandIn = kBin + "/tests/dos/STANDIN.COM";
// What the old installation's VELOMAR.INS holds: the release came from another directory then.
const char kOldRememberedDirs[] = "C:\\DL\r\nC:\\VELOMAR\r\n";
// Looked for inside OLD-CFG.ZIP after an upgrade, so that a backup without it, such as the earlier
// one put there beforehand, counts as lost.
const char kOldExport[] = "exported\r\nold 2207\r\n";

std::string Text(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// The user's files of the old installation, with what they hold.
const std::pair<const char*, const char*> kConfiguration[] = {
    {"VELOMAR/MODEM.DSI", "modem settings"},
    {"VELOMAR/EVENTS.AUT", "events"},
};
// The old installation's files that an upgrade removes: replaced programs, the old program
// groups, stale data, and the earlier backup it sets aside while PKZIP runs.
const char* const kOldFiles[] = {
    "VELOMAR/VLMAILER.EXE",   "VELOMAR/VL01.157",     "VELOMAR/VL03.157",
    "VELOMAR/DATA/NODES.VLN", "VELOMAR/DATABASE.DAT", "VELOMAR/OLD-CFG.$$$",
};
// Where VELOMAR.INS may stand: the directory the installer starts in, and the install directory.
const char* const kRememberedDirsFiles[] = {"INSTALL/VELOMAR.INS", "VELOMAR/VELOMAR.INS"};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The file name of a DOS path, without its drive and folders, in upper case.
std::string LastPart(const std::string& path) {
  // The colon counts as a separator too: "C:VL.EXE" gives "VL.EXE".
  const size_t cut = path.find_last_of("\\:/");
  return Upper(cut == std::string::npos ? path : path.substr(cut + 1));
}

// The first word of a call's arguments: the name, or the handle.
std::string FirstWord(const DosCall& call) {
  // Without a blank, find gives npos and the whole text is the word.
  return call.arguments.substr(0, call.arguments.find(' '));
}

// A result starting with E is an error. A call with no result recorded counts as failed too, so
// nobody takes its result for a handle.
bool Failed(const DosCall& call) {
  return call.result.empty() || call.result[0] == 'E';
}

// Create, create temporary, create new and extended open. As failed calls are left out, the result
// is the handle that WritesInto and ClustersBeingWritten follow.
bool IsCreate(const DosCall& call) {
  return (call.function == "3C" || call.function == "5A" || call.function == "5B" ||
          call.function == "6C") &&
         !Failed(call);
}

// The name a file created at call i ends up with: its own, or the one a later rename gives it.
std::string FinalName(const DosTrace& calls, size_t i) {
  // Only the last parts of the names are compared, and the first matching rename ends the search.
  // A file created as C:\A\X.TMP and later renamed to C:\A\VL.EXE gives VL.EXE.
  std::string name = LastPart(FirstWord(calls.calls[i]));
  for (size_t j = i + 1; j < calls.calls.size(); ++j) {
    const DosCall& call = calls.calls[j];
    if (call.function != "56" || Failed(call)) continue;
    const size_t blank = call.arguments.find(' ');
    if (LastPart(call.arguments.substr(0, blank)) == name)
      return LastPart(call.arguments.substr(blank + 1));
  }
  return name;
}

// The calls that write into the handle of the create at i, up to its close.
std::vector<size_t> WritesInto(const DosTrace& calls, size_t i) {
  std::vector<size_t> writes;
  const std::string handle = calls.calls[i].result;
  for (size_t j = i + 1; j < calls.calls.size(); ++j) {
    const DosCall& call = calls.calls[j];
    if (FirstWord(call) != handle) continue;
    // DOS hands out a closed handle's number again, so reading past the close would count writes
    // into another file.
    if (call.function == "3E") break;
    if (call.function == "40") writes.push_back(j);
  }
  return writes;
}

// The number of the call after the one at index i, or after its first write when it has one.
int AfterFirstWrite(const DosTrace& calls, size_t i) {
  const std::vector<size_t> writes = WritesInto(calls, i);
  // Index n is call n + 1, and the call after it n + 2. For a create at index 8 whose first write
  // is at index 10, this gives 12: the cut comes before call 12, with that write done. Without a
  // write it gives 10, right after the create.
  return static_cast<int>((writes.empty() ? i : writes.front()) + 2);
}

bool IsProductName(const std::string& name) {
  // Entries count from 1. The comparison is exact, and FinalName hands over upper case.
  for (int entry = 1; entry <= kEntryCount; ++entry)
    if (name == BuiltInFileName(entry)) return true;
  return false;
}

// Takes the writes into product files as one sequence and returns the call after the one that lies
// at the given fraction of it. With 21 writes and 0.5 that is writes[10], so ten writes are still
// to come at the cut.
int ExtractionPoint(const DosTrace& calls, double fraction) {
  std::vector<size_t> writes;
  for (size_t i = 0; i < calls.calls.size(); ++i) {
    if (!IsCreate(calls.calls[i]) || !IsProductName(FinalName(calls, i))) continue;
    const std::vector<size_t> into = WritesInto(calls, i);
    writes.insert(writes.end(), into.begin(), into.end());
  }
  // Without writes there is no such point, and size() - 1 below would wrap around.
  if (writes.empty()) return 0;
  // The writes were gathered file by file; files open at the same time would leave them out of
  // call order.
  std::sort(writes.begin(), writes.end());
  return static_cast<int>(writes[static_cast<size_t>(fraction * (writes.size() - 1))] + 2);
}

// A few bytes of a file's contents as a C string, for messages.
std::string Quoted(const std::string& bytes) {
  std::string text = "\"";
  // At most 48 bytes are shown, and a byte that is not printable ASCII becomes a dot, so that a
  // binary file cannot garble the message.
  for (char c : bytes.substr(0, 48)) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c >= 32 && c < 127) {
      text += c;
    } else {
      text += '.';
    }
  }
  return text + (bytes.size() > 48 ? "...\"" : "\"");
}

using FileStates = std::map<std::string, std::optional<std::string>>;

// Each VELOMAR.INS as it is on the drive.
FileStates RememberedDirsOn(const DosSession& dos) {
  FileStates states;
  // A missing file is nullopt, which differs from an empty file.
  for (const char* file : kRememberedDirsFiles)
    states[file] = dos.Exists(file) ? std::optional<std::string>(dos.Read(file)) : std::nullopt;
  return states;
}

// Each VELOMAR.INS is in one of the states allowed, or says what it is instead.
void CheckRememberedDirs(const FileStates& now, const std::vector<const FileStates*>& allowed,
                         const std::string& when, std::vector<std::string>* bad) {
  // Each file is judged by itself, so one may be in its old state and the other in its new one.
  // Each allowed map needs an entry for every file in now, as at() throws otherwise. Findings are
  // appended, so several calls can share one list.
  for (const auto& [file, state] : now) {
    bool fits = false;
    for (const FileStates* states : allowed) fits = fits || states->at(file) == state;
    if (!fits)
      bad->push_back(file + (state ? " holds " + Quoted(*state) : " is missing") + " " + when);
  }
}

}  // namespace

// KeptUncutRunPath builds a file name from this: after a change here, runs kept under the former
// name are no longer found.
const char* CutSituationName(CutSituation situation) {
  return situation == CutSituation::kFreshInstall ? "FreshInstall" : "Upgrade";
}

const char* CutMomentName(CutMoment moment) {
  switch (moment) {
    case CutMoment::kRememberedDirsWrite:
      return "RememberedDirsWrite";
    case CutMoment::kEarlyExtraction:
      return "EarlyExtraction";
    case CutMoment::kMiddleExtraction:
      return "MiddleExtraction";
    case CutMoment::kLateExtraction:
      return "LateExtraction";
    case CutMoment::kProgramWrite:
      return "ProgramWrite";
    case CutMoment::kAfterProgramDelete:
      return "AfterProgramDelete";
    case CutMoment::kAfterProgramInPlace:
      return "AfterProgramInPlace";
    case CutMoment::kDuringBackup:
      return "DuringBackup";
  }
  return "?";
}

std::string CutRelease::Expected(int entry) const {
  return Text(ReadHostFile(product + "/" + BuiltInFileName(entry)));
}

// Built at the first call and shared by all later ones in the process. The release and its archive
// come from the same sample, so Expected describes what either of them should install.
const CutRelease& PowerCutRelease() {
  static CutRelease* made = [] {
    auto* r = new CutRelease;
    SampleRelease sample = TestRelease(r->folder.path());
    sample.product.program = Text(ReadHostFile(kStandIn)) + "new 2208\r\n";
    sample.exe = kDosInstaller;
    sample.archive = true;
    // A failure is recorded here, but the paths are still filled in and returned.
    EXPECT_TRUE(MakeTestRelease(sample));
    r->product = sample.productDir;
    r->release = SampleReleasePath(sample);
    r->archive = SampleArchivePath(sample);
    return r;
  }();
  return *made;
}

// The same code as the new program with another ending, so that the bytes of a VL.EXE tell which
// version it is.
std::string OldProgram() {
  return Text(ReadHostFile(kStandIn)) + "old 2207\r\n";
}

// Used for the uncut run and for the run to be cut alike: the installer must find the same files
// and keys in both, or the call numbers of the one would not fit the other.
void PutSituation(const DosSession& dos, CutSituation situation) {
  const CutRelease& r = PowerCutRelease();
  dos.Write("INSTALL/VL2208SL.EXE", Text(ReadHostFile(r.release)));
  dos.Write("INSTALL/VL2208SL.ZIP", Text(ReadHostFile(r.archive)));
  dos.CopyProgram("KEYFEED.COM");
  if (situation == CutSituation::kFreshInstall) {
    // Here the release directory is taken as it is and the install directory typed.
    dos.WriteKeyScript("KEYS.BIN", "{Enter}agree{Enter}{F10}C:\\VELOMAR{F10}");
    return;
  }
  // The release directory typed over the remembered one, the install directory taken as it is.
  dos.WriteKeyScript("KEYS.BIN", "{Enter}agree{Enter}C:\\INSTALL{F10}{F10}");
  dos.Write("VELOMAR/VL.EXE", OldProgram());
  for (const char* file : kRememberedDirsFiles) dos.Write(file, kOldRememberedDirs);
  for (const auto& [file, text] : kConfiguration) dos.Write(file, text);
  // OLD-CFG.$$$ is in the list so that one left behind is noticed, but it is not put there: it
  // comes into being during the run, when the earlier OLD-CFG.ZIP is set aside.
  for (const char* file : kOldFiles)
    if (std::string(file) != "VELOMAR/OLD-CFG.$$$") dos.Write(file, "old " + LastPart(file));
  dos.Write("VELOMAR/OLD-CFG.ZIP", "an earlier backup");
  dos.MakeDir("TOOLS");
  // Found through the PATH that CutBatch sets for an upgrade.
  dos.CopyProgram("STANDIN.COM", "TOOLS/PKZIP.EXE");
}

// Leaves atCall at its default, which RunUncut uses to get its trace; RunWithPowerCut sets the
// call itself.
FreeDosOptions CutFreeDos() {
  FreeDosOptions freeDos;
  freeDos.powerCut.program = "VL2208SL.EXE";
  return freeDos;
}

DosRunOptions CutOptions(const FreeDosOptions& freeDos) {
  DosRunOptions options{freeDos};
  options.timeoutSeconds = 40;  // a guard against a hang: a run takes a few seconds
  return options;
}

std::vector<std::string> CutBatch(CutSituation situation) {
  std::vector<std::string> batch;
  if (situation == CutSituation::kUpgrade) batch.push_back("set PATH=A:\\;C:\\TOOLS");
  // KEYFEED must come before the installer, which takes its keys from the script, and the
  // errorlevel is recorded directly after it, before another command can change it.
  batch.insert(batch.end(), {"C:\\KEYFEED C:\\KEYS.BIN", "cd \\INSTALL", "VL2208SL",
                             RecordErrorlevel("C:\\EL.TXT")});
  return batch;
}

// The checks here do not stop the test, so a run that failed them is returned all the same.
UncutRun RunUncut(CutSituation situation) {
  DosSession dos;
  PutSituation(dos, situation);
  const DosRun run = dos.Run(CutBatch(situation), CutOptions(CutFreeDos()));
  EXPECT_TRUE(run.endedInTime) << run.log;
  EXPECT_EQ(ReadErrorlevel(dos.Path("EL.TXT")), 0) << run.log;
  EXPECT_TRUE(run.calls.complete) << run.log;
  EXPECT_EQ(run.calls.dropped, 0) << "the tracer's log is too small for the run";
  // The tracer's own count must match the calls parsed: one line lost would shift the numbers of
  // all calls after it, and CutPoint would name the wrong ones.
  EXPECT_EQ(run.calls.counted, static_cast<int>(run.calls.calls.size())) << run.calls.Text();
  return {run.calls, RememberedDirsOn(dos)};
}

// The file: for each VELOMAR.INS a line "name length" and its bytes, or "name -" when it was
// not there, then the trace as POWERCUT dumps it, its count lines last.
bool SaveUncutRun(const UncutRun& run, const std::string& path) {
  std::string text;
  for (const char* file : kRememberedDirsFiles) {
    const auto state = run.rememberedDirs.find(file);
    if (state == run.rememberedDirs.end()) return false;
    const std::optional<std::string>& bytes = state->second;
    // The length goes first because the contents have line breaks of their own: the lines C:\DL
    // and C:\VELOMAR, each with CR LF, are written as 19 and then 19 bytes.
    text += std::string(file) + " " +
            (bytes ? std::to_string(bytes->size()) + "\n" + *bytes : "-") + "\n";
  }
  text += run.calls.Text() + "CALLS " + std::to_string(run.calls.counted) + "\nDROPPED " +
          std::to_string(run.calls.dropped) + "\n";
  // Written beside the real name and renamed when complete, so that a reader never meets half a
  // file and a failed write leaves an earlier one alone.
  const std::string written = path + ".new";
  std::ofstream out(written, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the state is tested, since an error may show only when the buffer is flushed.
  out.close();
  std::error_code error;
  if (out) std::filesystem::rename(written, path, error);
  return out && !error;
}

// Accepts just what SaveUncutRun writes, with the files in the same order. *run is changed only
// when everything has been read and checked.
bool LoadUncutRun(const std::string& path, UncutRun* run) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  UncutRun loaded;
  for (const char* file : kRememberedDirsFiles) {
    std::string name, length;
    if (!(in >> name >> length) || name != file || in.get() != '\n') return false;
    if (length == "-") {
      loaded.rememberedDirs[file] = std::nullopt;
      continue;
    }
    // Six digits at most keep stoul from throwing and the buffer below a million bytes.
    if (length.empty() || length.size() > 6 ||
        !std::all_of(length.begin(), length.end(), ::isdigit))
      return false;
    std::string bytes(std::stoul(length), '\0');
    // The line end after the bytes confirms that the length was right.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.get() != '\n')
      return false;
    loaded.rememberedDirs[file] = bytes;
  }
  loaded.calls = ParseTrace(in);  // the rest
  // A trace that breaks off or lacks calls is refused, and UncutRunOf then makes the run afresh.
  if (!loaded.calls.complete || loaded.calls.counted != static_cast<int>(loaded.calls.calls.size()))
    return false;
  *run = loaded;
  return true;
}

std::string KeptUncutRunPath(CutSituation situation) {
  // An unset or empty variable gives an empty path, which UncutRunOf takes to mean that no runs
  // are kept.
  const char* folder = std::getenv("VELOMAR_UNCUT_RUNS");
  if (folder == nullptr || *folder == '\0') return "";
  return std::string(folder) + "/" + CutSituationName(situation) + ".txt";
}

// A run made here is not saved; that is left to callers of SaveUncutRun.
UncutRun UncutRunOf(CutSituation situation) {
  const std::string path = KeptUncutRunPath(situation);
  UncutRun kept;
  if (!path.empty() && LoadUncutRun(path, &kept)) return kept;
  return RunUncut(situation);
}

// Each case looks for the call that brings the moment about and returns the number of a call after
// it, so that this call has been carried out when the power goes.
int CutPoint(const DosTrace& calls, CutMoment moment) {
  const std::vector<DosCall>& c = calls.calls;
  switch (moment) {
    case CutMoment::kRememberedDirsWrite:
      for (size_t i = 0; i < c.size(); ++i)
        if (IsCreate(c[i]) && FinalName(calls, i) == "VELOMAR.INS")
          return AfterFirstWrite(calls, i);
      return 0;
    case CutMoment::kEarlyExtraction:
      return ExtractionPoint(calls, 0.1);
    case CutMoment::kMiddleExtraction:
      return ExtractionPoint(calls, 0.5);
    case CutMoment::kLateExtraction:
      return ExtractionPoint(calls, 0.9);
    case CutMoment::kProgramWrite:
      // Going by the final name also finds a program written under another name and renamed later.
      // The cut follows the create at once, before anything is written, unlike that of
      // VELOMAR.INS, which lets the first write through.
      for (size_t i = 0; i < c.size(); ++i)
        if (IsCreate(c[i]) && FinalName(calls, i) == "VL.EXE") return static_cast<int>(i + 2);
      return 0;
    case CutMoment::kAfterProgramDelete:
      // The result must be "0", as a failed delete leaves the program where it was.
      for (size_t i = 0; i < c.size(); ++i)
        if (c[i].function == "41" && LastPart(c[i].arguments) == "VL.EXE" && c[i].result == "0")
          return static_cast<int>(i + 2);
      return 0;
    case CutMoment::kAfterProgramInPlace:
      // The program can get its name in two ways, and the first one in the trace counts: a rename
      // to VL.EXE, or a create under that very name, which is complete only at its close. For a
      // create at index 40 that returned handle 5 and a close of 5 at index 52, the result is 54.
      for (size_t i = 0; i < c.size(); ++i) {
        if (c[i].function == "56" && !Failed(c[i]) &&
            LastPart(c[i].arguments.substr(c[i].arguments.find(' ') + 1)) == "VL.EXE")
          return static_cast<int>(i + 2);
        if (IsCreate(c[i]) && LastPart(FirstWord(c[i])) == "VL.EXE") {
          for (size_t j = i + 1; j < c.size(); ++j)
            if (c[j].function == "3E" && FirstWord(c[j]) == c[i].result)
              return static_cast<int>(j + 2);
        }
      }
      return 0;
    case CutMoment::kDuringBackup:
      for (size_t i = 0; i < c.size(); ++i) {
        if (c[i].function != "4B" || LastPart(FirstWord(c[i])) != "PKZIP.EXE") continue;
        for (size_t j = i + 1; j < c.size(); ++j)
          if (IsCreate(c[j]) && LastPart(FirstWord(c[j])) == "OLD-CFG.ZIP")
            return AfterFirstWrite(calls, j);
        // PKZIP was started but created no OLD-CFG.ZIP: the cut then comes right after its start.
        return static_cast<int>(i + 2);
      }
      return 0;
  }
  return 0;
}

// Works out how many lost clusters a cut explains by itself: DOS enters a file's size and first
// cluster in the directory at the close, so what was written to files still open belongs to no
// file yet. The calls before the cut are replayed to find those files and their bytes.
int ClustersBeingWritten(const DosTrace& calls, int cutCall, int clusterBytes) {
  // Handles are a process's own: each program started has a table of its own until it ends.
  std::vector<std::map<std::string, long>> processes(1);
  // The call at the cut is not carried out, so cutCall 5 replays four calls. Numbers below 1
  // replay none, and those past the end the whole trace.
  const size_t before = std::min(static_cast<size_t>(std::max(cutCall - 1, 0)), calls.calls.size());
  for (size_t i = 0; i < before; ++i) {
    const DosCall& call = calls.calls[i];
    std::map<std::string, long>& handles = processes.back();
    if (call.function == "4B") {
      processes.emplace_back();
    } else if (call.function == "4C") {
      // The end of a program closes its files, so its table goes. The first table stays, because
      // processes.back() needs one.
      if (processes.size() > 1) processes.pop_back();
    } else if (IsCreate(call)) {
      handles[call.result] = 0;
    } else if (call.function == "3D" && !Failed(call)) {
      // The last argument is the access mode in hex. Its low two bits are 0 for reading only, and
      // such a file allocates nothing: 42 is followed, 40 is not.
      const int access =
          std::stoi(call.arguments.substr(call.arguments.rfind(' ') + 1), nullptr, 16);
      if ((access & 3) != 0) handles[call.result] = 0;
    } else if (call.function == "40" && !Failed(call) && handles.count(FirstWord(call)) != 0) {
      // Adds the bytes the call says it wrote, not those asked for.
      handles[FirstWord(call)] += std::atol(call.result.c_str());
    } else if (call.function == "3E") {
      handles.erase(FirstWord(call));
    }
  }
  // Each file is rounded up to whole clusters by itself: 5,000 bytes in clusters of 2,048 make 3.
  // The max guards against dividing by a cluster size of 0.
  int clusters = 0;
  for (const auto& handles : processes)
    for (const auto& [handle, bytes] : handles)
      clusters += static_cast<int>((bytes + clusterBytes - 1) / std::max(clusterBytes, 1));
  return clusters;
}

// An empty list means that the installation came through the cut. Each kind of fault becomes one
// line, however many files it concerns.
std::vector<std::string> CutOutcome::Faults() const {
  std::vector<std::string> faults;
  const std::string at = "call " + std::to_string(cutCall);
  if (!cut) faults.push_back("the first run was not cut before " + at);
  // cutFunction holds all of AX and the trace only the function in AH, hence the first two digits.
  // A cutCall outside the trace leaves expectedFunction empty, which shows up here as a
  // difference.
  if (cut && cutFunction.substr(0, 2) != expectedFunction)
    faults.push_back(at + " was AX " + cutFunction + " in the cut run, function " +
                     expectedFunction + " in the uncut one: the runs differ");
  if (!secondRunFinished) faults.push_back("the second run did not finish");
  const auto list = [&](const std::string& what, const std::vector<std::string>& items) {
    if (items.empty()) return;
    std::string line = what + ":";
    for (const std::string& item : items) line += " " + item + ";";
    faults.push_back(line);
  };
  list("product files not whole", incompleteProduct);
  list("configuration lost", lostConfiguration);
  list("VELOMAR.INS not whole", badRememberedDirs);
  list("old files left", oldFilesLeft);
  if (!lostBackup.empty()) faults.push_back("backup: " + lostBackup);
  if (!damagedProgramRan.empty()) faults.push_back("damaged program ran: " + damagedProgramRan);
  // Clusters of files open at the cut are tolerated; only a number above that is a fault.
  if (lostClusters > allowedLostClusters)
    faults.push_back(std::to_string(lostClusters) + " lost clusters, " +
                     std::to_string(allowedLostClusters) + " of them the files being written");
  list("fsck.fat", diskFindings);
  return faults;
}

std::string CutOutcome::Report() const {
  std::string report = std::string(CutSituationName(situation)) + ", cut before call " +
                       std::to_string(cutCall) + " (" + expectedFunction + "):\n";
  for (const std::string& fault : Faults()) report += "  " + fault + "\n";
  return report + log;
}

CutOutcome RunWithPowerCut(CutSituation situation, const UncutRun& uncut, int cutCall) {
  const DosTrace& calls = uncut.calls;
  const CutRelease& r = PowerCutRelease();
  CutOutcome outcome;
  outcome.situation = situation;
  outcome.cutCall = cutCall;
  // Guards the index: cutCall counts from 1 and may be 0 when CutPoint found nothing.
  if (cutCall >= 1 && static_cast<size_t>(cutCall) <= calls.calls.size())
    outcome.expectedFunction = calls.calls[static_cast<size_t>(cutCall - 1)].function;
  DosSession dos;
  PutSituation(dos, situation);
  // Taken before the first run, as one of the states that VELOMAR.INS may be in after the cut.
  const FileStates before = RememberedDirsOn(dos);
  // One batch for both runs: the same text, so the disk keeps the one it has.
  const std::vector<std::string> batch = CutBatch(situation);
  FreeDosOptions freeDos = CutFreeDos();
  freeDos.powerCut.atCall = cutCall;
  const DosRun first = dos.Run(batch, CutOptions(freeDos));
  // A cut at another call than the one asked for does not count.
  outcome.cut = first.cut && first.cutCall == cutCall;
  outcome.cutFunction = first.cutFunction;
  outcome.log = "--- the run cut before call " + std::to_string(cutCall) + ":\n" + first.log;

  // What the cut left: the program that the second run's export may start, and VELOMAR.INS.
  const bool programThere = dos.Exists("VELOMAR/VL.EXE");
  // Read now, because the second run fills the drive folder anew.
  const std::string program = dos.Read("VELOMAR/VL.EXE");
  // A missing program counts as whole: there is nothing damaged that could be started.
  const bool programWhole = !programThere || program == OldProgram() || program == r.Expected(1);
  const bool upgrade = situation == CutSituation::kUpgrade;
  // A cut between putting the old one away and the new one in its place leaves none at all: the
  // next run takes the new one from where it was written.
  FileStates none;
  for (const auto& [file, state] : before) none[file] = std::nullopt;
  CheckRememberedDirs(RememberedDirsOn(dos), {&before, &uncut.rememberedDirs, &none},
                      "after the cut", &outcome.badRememberedDirs);

  // The second run goes uncut on the disk as the cut left it, so PutSituation is not called again.
  // The disk is checked only after this run.
  freeDos.powerCut.atCall = 0;
  freeDos.sameDisk = true;
  freeDos.checkDisk = true;
  const DosRun second = dos.Run(batch, CutOptions(freeDos));
  outcome.log +=
      "--- the second run:\n" + second.log + "--- fsck.fat -n:\n" + second.diskCheck.report;
  // The cut run never reaches the batch line that writes EL.TXT, so a 0 in it comes from the
  // second run.
  outcome.secondRunFinished = second.endedInTime && ReadErrorlevel(dos.Path("EL.TXT")) == 0;

  // A file is reported for the first thing wrong with it: missing, other bytes, or another date
  // and time than expected.
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = std::string("VELOMAR/") + BuiltInFileName(entry);
    if (!dos.Exists(name))
      outcome.incompleteProduct.push_back(std::string(BuiltInFileName(entry)) + " missing");
    else if (dos.Read(name) != r.Expected(entry))
      outcome.incompleteProduct.push_back(std::string(BuiltInFileName(entry)) + " differs");
    else if (DosStampOf(dos.Path(name)) != "1CDA A000")
      outcome.incompleteProduct.push_back(std::string(BuiltInFileName(entry)) + " dated " +
                                          DosStampOf(dos.Path(name)));
  }
  // After the cut several states were allowed; now only the one that a run without a cut ends in.
  CheckRememberedDirs(RememberedDirsOn(dos), {&uncut.rememberedDirs}, "after the second run",
                      &outcome.badRememberedDirs);
  if (upgrade) {
    for (const auto& [file, text] : kConfiguration)
      if (dos.Read(file) != text) outcome.lostConfiguration.push_back(file);
    for (const char* file : kOldFiles)
      if (dos.Exists(file)) outcome.oldFilesLeft.push_back(file);
    const std::string backup = dos.Read("VELOMAR/OLD-CFG.ZIP");
    if (!dos.Exists("VELOMAR/OLD-CFG.ZIP"))
      outcome.lostBackup = "OLD-CFG.ZIP is missing";
    else if (backup.find(kOldExport) == std::string::npos)
      outcome.lostBackup = "OLD-CFG.ZIP holds " + Quoted(backup) + ", not the old program's export";
  }

  bool programRan = false;
  // Looks in the second run's trace for a start of VL.EXE, which matters only if the cut left a
  // damaged one.
  for (const DosCall& call : second.calls.calls)
    programRan = programRan || (call.function == "4B" && LastPart(FirstWord(call)) == "VL.EXE");
  if (!programWhole && programRan)
    outcome.damagedProgramRan = "the export ran a VL.EXE of " + std::to_string(program.size()) +
                                " bytes, " + Quoted(program) +
                                ", neither the old program nor the new";
  else if (second.screen.Contains("Invalid Opcode"))
    outcome.damagedProgramRan = "the second run's screen shows \"Invalid Opcode\"";
  else if (!programWhole && !second.endedInTime)
    outcome.damagedProgramRan = "the second run hung, with a VL.EXE that is not whole";

  outcome.lostClusters = second.diskCheck.lostClusters;
  // Counted on the uncut trace, whose calls up to the cut are the same, with the cluster size that
  // the disk check found.
  outcome.allowedLostClusters = ClustersBeingWritten(calls, cutCall, second.diskCheck.clusterBytes);
  outcome.diskFindings = second.diskCheck.otherFindings;
  // Otherwise a check that did not run would look like a disk without findings.
  if (!second.diskCheck.ran) outcome.diskFindings.push_back("fsck.fat did not run");
  return outcome;
}
