// Power cuts during the MS-DOS installer under FreeDOS: at named moments of a fresh install and of
// an upgrade, the machine stops before a DOS call without a flush, boots again from the same disk,
// and a second run with the same keys must finish the installation with nothing of the user's
// lost, nothing old left and the disk sound (support/power_cut.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/dos_session.h"
#include "support/power_cut.h"

namespace {

// VELOMAR_BINARY_DIR has to expand to a string literal, because the path is joined by literal
// concatenation at compile time.
const std::string kDosInstaller = VELOMAR_BINARY_DIR "/dos/VLINSTAL.EXE";
const std::string kPowerCut = VELOMAR_BINARY_DIR "/tests/dos/POWERCUT.COM";

struct CutRow {
  const char* name;
  CutSituation situation;
  CutMoment moment;
  // gtest finds this through argument-dependent lookup and prints the row's name in its messages;
  // without it a failing row would show as raw bytes.
  friend void PrintTo(const CutRow& row, std::ostream* out) { *out << row.name; }
};

// Both situations go through the same five moments, from the remembered-dirs write to the late
// extraction; the last three moments are paired with the upgrade alone.
const CutRow kRows[] = {
    {"FreshInstall_RememberedDirsWrite", CutSituation::kFreshInstall,
     CutMoment::kRememberedDirsWrite},
    {"FreshInstall_ProgramWrite", CutSituation::kFreshInstall, CutMoment::kProgramWrite},
    {"FreshInstall_EarlyExtraction", CutSituation::kFreshInstall, CutMoment::kEarlyExtraction},
    {"FreshInstall_MiddleExtraction", CutSituation::kFreshInstall, CutMoment::kMiddleExtraction},
    {"FreshInstall_LateExtraction", CutSituation::kFreshInstall, CutMoment::kLateExtraction},
    {"Upgrade_RememberedDirsWrite", CutSituation::kUpgrade, CutMoment::kRememberedDirsWrite},
    {"Upgrade_ProgramWrite", CutSituation::kUpgrade, CutMoment::kProgramWrite},
    {"Upgrade_EarlyExtraction", CutSituation::kUpgrade, CutMoment::kEarlyExtraction},
    {"Upgrade_MiddleExtraction", CutSituation::kUpgrade, CutMoment::kMiddleExtraction},
    {"Upgrade_LateExtraction", CutSituation::kUpgrade, CutMoment::kLateExtraction},
    {"Upgrade_AfterProgramDelete", CutSituation::kUpgrade, CutMoment::kAfterProgramDelete},
    {"Upgrade_AfterProgramInPlace", CutSituation::kUpgrade, CutMoment::kAfterProgramInPlace},
    {"Upgrade_DuringBackup", CutSituation::kUpgrade, CutMoment::kDuringBackup},
};

// The uncut run of each situation, kept for the rows (CTest runs these first: KeptUncutRunPath).
class DosInstallerPowerCutUncut : public testing::TestWithParam<CutSituation> {};

TEST_P(DosInstallerPowerCutUncut, RunIsKept) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, kDosInstaller, kPowerCut);
  const std::string path = KeptUncutRunPath(GetParam());
  if (path.empty()) GTEST_SKIP() << "VELOMAR_UNCUT_RUNS names no folder to keep it in";
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // A file from an earlier run goes first, so that if this run fails, no stale log stays behind
  // under the same path. Removing a file that isn't there is no error.
  std::filesystem::remove(path);
  const UncutRun uncut = RunUncut(GetParam());
  // RunUncut returns a value, so a failure recorded inside it doesn't end this test by itself;
  // stopping here keeps a failed run from being saved.
  ASSERT_FALSE(HasFailure()) << "the uncut run did not install";
  ASSERT_TRUE(SaveUncutRun(uncut, path)) << path;
  UncutRun kept;
  ASSERT_TRUE(LoadUncutRun(path, &kept)) << path;
  // The file is read back and compared with the run in memory, so a log that changes on its way
  // through the disk fails here and not later as a misplaced cut.
  EXPECT_EQ(kept.calls.Text(), uncut.calls.Text());
  EXPECT_EQ(kept.rememberedDirs, uncut.rememberedDirs);
}

INSTANTIATE_TEST_SUITE_P(Situations, DosInstallerPowerCutUncut,
                         testing::Values(CutSituation::kFreshInstall, CutSituation::kUpgrade),
                         [](const testing::TestParamInfo<CutSituation>& info) {
                           // gtest accepts only letters, digits and underscores in this suffix,
                           // and each must be unique within the suite.
                           return std::string(CutSituationName(info.param));
                         });

class DosInstallerPowerCut : public testing::TestWithParam<CutRow> {};

TEST_P(DosInstallerPowerCut, SecondRunFinishesTheInstallation) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, kDosInstaller, kPowerCut);
  const CutRow& row = GetParam();
  const UncutRun uncut = UncutRunOf(row.situation);
  ASSERT_FALSE(HasFailure()) << "the uncut run did not install";
  // Calls are numbered from 1 while the vector starts at 0, so the call before the cut is at index
  // at - 2: for a cut before call 5, that is calls[3], the fourth call. A cut before call 1 has
  // none before it, and the line below prints an empty string.
  const int at = CutPoint(uncut.calls, row.moment);
  ASSERT_GT(at, 0) << "the log shows no " << CutMomentName(row.moment) << "\n"
                   << uncut.calls.Text();
  // A point past the last counted call would lie outside the uncut log the cut is planned from.
  ASSERT_LE(at, uncut.calls.counted);

  // Where the cut comes: after this call, before the next.
  std::cout << "cut before call " << at << " of " << uncut.calls.counted << ", after \""
            << (at >= 2 ? uncut.calls.calls[static_cast<size_t>(at - 2)].line : "") << "\"\n";

  const CutOutcome outcome = RunWithPowerCut(row.situation, uncut, at);
  // This is fatal because the checks below mean nothing if the machine was never stopped.
  ASSERT_TRUE(outcome.cut) << outcome.Report();
  // Only the first two characters are compared with the expected function; an empty cutFunction
  // gives an empty string here and doesn't throw.
  EXPECT_EQ(outcome.cutFunction.substr(0, 2), outcome.expectedFunction)
      << "the cut run made other calls than the uncut one";
  // From here on the checks don't stop the test, so one run shows everything that went wrong;
  // comparing with empty lists makes gtest print the offending entries.
  EXPECT_TRUE(outcome.secondRunFinished);
  EXPECT_EQ(outcome.incompleteProduct, std::vector<std::string>{});
  EXPECT_EQ(outcome.badRememberedDirs, std::vector<std::string>{});
  EXPECT_EQ(outcome.lostConfiguration, std::vector<std::string>{});
  EXPECT_EQ(outcome.lostBackup, "");
  EXPECT_EQ(outcome.oldFilesLeft, std::vector<std::string>{});
  EXPECT_EQ(outcome.damagedProgramRan, "");
  // Lost clusters are held to a limit, not to zero, since a cut in the middle of a write can leave
  // some allocated to no file.
  EXPECT_LE(outcome.lostClusters, outcome.allowedLostClusters)
      << "clusters lost beyond those of the files being written at the cut";
  EXPECT_EQ(outcome.diskFindings, std::vector<std::string>{});
  // This serves the non-fatal checks; the fatal one after the cut run leaves the test early and so
  // carries the report itself.
  if (HasFailure()) std::cerr << outcome.Report();
}

INSTANTIATE_TEST_SUITE_P(Table, DosInstallerPowerCut, testing::ValuesIn(kRows), CaseName<CutRow>());

}  // namespace
