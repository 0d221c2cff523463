// The MS-DOS installer's promise about power cuts, as the FreeDOS runs of tests/dos and of
// scripts/power-cut-figures.sh check it. After a cut at any DOS call, a reboot of the same disk
// and a second run with the same keys finish the installation: no configuration file of the user
// is lost, every VELOMAR.INS holds its two lines whole, none of the old files that an upgrade
// removes is left, a damaged VL.EXE is never run, and no lost clusters remain but those of the
// files being written at the cut.
//
//   const CutSituation situation = CutSituation::kUpgrade;
//   const UncutRun uncut = RunUncut(situation);              // the installer's calls, in order
//   const int at = CutPoint(uncut.calls, CutMoment::kAfterProgramDelete);
//   const CutOutcome outcome = RunWithPowerCut(situation, uncut, at);
//   EXPECT_TRUE(outcome.Faults().empty()) << outcome.Report();
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/dos_session.h"
#include "support/host_files.h"

// The two runs the promise is about: a fresh install from C:\INSTALL into C:\VELOMAR, and the
// upgrade of an old installation there, its VL and PKZIP the stand-ins (STANDIN.COM), whose
// remembered directories name another release directory, so that the upgrade writes them anew.
enum class CutSituation { kFreshInstall, kUpgrade };
const char* CutSituationName(CutSituation situation);  // "FreshInstall", "Upgrade"

// The release of these runs: product files of the sizes of release 2208, but VL.EXE is the VL
// stand-in with the line "new 2208" after its image, filled up to the size of release 2208's.
struct CutRelease {
  TempFolder folder;
  std::string product;                    // folder of the 20 files
  std::string release;                    // VL2208SL.EXE, the MS-DOS installer in front
  std::string archive;                    // VL2208SL.ZIP holding it, stamped
  std::string Expected(int entry) const;  // the bytes of product file entry (1-20)
};
const CutRelease& PowerCutRelease();

// The old installation's VL.EXE: the VL stand-in with the line "old 2207" after its image.
std::string OldProgram();

// The session's drive as the situation starts, and the options and batch of each of its runs:
// FreeDOS, the calls of VL2208SL.EXE counted (FreeDosOptions::powerCut), KEYFEED typing the keys.
void PutSituation(const DosSession& dos, CutSituation situation);
FreeDosOptions CutFreeDos();
DosRunOptions CutOptions(const FreeDosOptions& freeDos);
std::vector<std::string> CutBatch(CutSituation situation);

// A run of the situation that is not cut (a failure when it does not install, or its log is not
// whole): the log of the installer's calls, and each VELOMAR.INS as the run left it (none: the
// file is not there).
struct UncutRun {
  DosTrace calls;
  std::map<std::string, std::optional<std::string>> rememberedDirs;
};
UncutRun RunUncut(CutSituation situation);

// An uncut run kept in a file: the table's rows, each a test of its own, then need each
// situation's uncut run made once. UncutRunOf gives the one kept in the folder that
// VELOMAR_UNCUT_RUNS names (CTest sets it and makes the runs first, in a test of their own),
// else one made now. Save and Load are false when the file cannot be written or read whole.
bool SaveUncutRun(const UncutRun& run, const std::string& path);
bool LoadUncutRun(const std::string& path, UncutRun* run);
std::string KeptUncutRunPath(CutSituation situation);  // "" without VELOMAR_UNCUT_RUNS
UncutRun UncutRunOf(CutSituation situation);

// The moments the table names, each found by its calls in the log, so that they stay where they
// are when the number of calls changes; CutPoint gives the number of the call to cut before, or
// 0 when the log does not show the moment.
enum class CutMoment {
  kRememberedDirsWrite,  // just after the first write into VELOMAR.INS (or the file renamed to it)
  kEarlyExtraction,      // just after the write at 10% of the product files' writes
  kMiddleExtraction,     // ... at 50%
  kLateExtraction,       // ... at 90%
  kProgramWrite,         // just after the new VL.EXE (or the file renamed to it) is created
  kAfterProgramDelete,   // just after VL.EXE is deleted
  kAfterProgramInPlace,  // just after the new VL.EXE takes its name (or is closed under it)
  kDuringBackup,         // just after PKZIP's first write into OLD-CFG.ZIP
};
const char* CutMomentName(CutMoment moment);
int CutPoint(const DosTrace& calls, CutMoment moment);

// The clusters of the files that are open for writing just before the call (a number from 1 on),
// as far as the writes before it reach: what a cut there may leave lost.
int ClustersBeingWritten(const DosTrace& calls, int cutCall, int clusterBytes);

// What a cut at the call did, after the reboot and the second run.
struct CutOutcome {
  CutSituation situation = CutSituation::kFreshInstall;
  int cutCall = 0;
  std::string cutFunction;         // the AX of the call cut before, from the tracer's mark
  std::string expectedFunction;    // the function of that call in the uncut run's log
  bool cut = false;                // the first run stopped at the call
  bool secondRunFinished = false;  // it ended in time with exit code 0
  std::vector<std::string> incompleteProduct;  // product files missing, changed or misdated
  std::vector<std::string> lostConfiguration;  // the user's files missing or changed
  std::vector<std::string> badRememberedDirs;  // a VELOMAR.INS empty, partial or missing
  std::vector<std::string> oldFilesLeft;       // old files that the upgrade removes
  std::string lostBackup;                      // OLD-CFG.ZIP without the old program's export: why
  std::string damagedProgramRan;  // a VL.EXE that is not whole ran, or crashed, or hung: how
  int lostClusters = 0, allowedLostClusters = 0;
  std::vector<std::string> diskFindings;  // fsck.fat's other findings
  std::string log;                        // both runs' logs, the screens, the disk check

  bool LostClusters() const { return lostClusters > allowedLostClusters || !diskFindings.empty(); }
  // One line for each part of the promise that the outcome breaks; empty when it keeps it.
  std::vector<std::string> Faults() const;
  std::string Report() const;  // the faults, then the log
};

// Runs the situation with a power cut before the call (as numbered in the uncut run's log), then
// again from the same disk with the same keys, and looks at what is left. Each VELOMAR.INS that
// the cut left must hold what it held before the run or what the uncut run left in it, and after
// the second run what the uncut run left.
CutOutcome RunWithPowerCut(CutSituation situation, const UncutRun& uncut, int cutCall);
