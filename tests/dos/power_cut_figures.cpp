// The power-cut figures (scripts/power-cut-figures.sh): cuts spread evenly over every DOS call of
// a fresh install and of an upgrade under FreeDOS, each followed by a reboot of the same disk and
// a second run with the same keys, and how many of them broke each part of the installer's
// promise (support/power_cut.h). Not a CTest test: it takes long, and it measures.
//
//   velomar_power_cut_figures [--cuts N] [--jobs J]   N cuts in all (100), J runs at once
//   velomar_power_cut_figures --calls                 the uncut runs' calls, numbered, to pick
//                                                     a cut from
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/dos_session.h"
#include "support/power_cut.h"

namespace {

int cutsInAll = 100;
int jobs = 4;
bool callsOnly = false;

struct Cut {
  CutSituation situation;
  int call;
};

// The parts of the promise, each a count of the cuts that broke it.
struct Figure {
  const char* what;
  std::function<bool(const CutOutcome&)> broke;
};
const Figure kFigures[] = {
    {"lost a configuration file", [](const CutOutcome& o) { return !o.lostConfiguration.empty(); }},
    {"lost the old program's export from OLD-CFG.ZIP",
     [](const CutOutcome& o) { return !o.lostBackup.empty(); }},
    {"left an empty or partial VELOMAR.INS",
     [](const CutOutcome& o) { return !o.badRememberedDirs.empty(); }},
    {"left old files that an uninterrupted upgrade removes",
     [](const CutOutcome& o) { return !o.oldFilesLeft.empty(); }},
    {"ran a damaged program", [](const CutOutcome& o) { return !o.damagedProgramRan.empty(); }},
    {"left lost clusters beyond the files being written, or other damage",
     [](const CutOutcome& o) { return o.LostClusters(); }},
    {"second run did not finish", [](const CutOutcome& o) { return !o.secondRunFinished; }},
    {"installation not complete after the second run",
     [](const CutOutcome& o) { return !o.incompleteProduct.empty(); }},
};

// n cuts spread evenly over calls 1 to count: the middle of each of n equal stretches.
std::vector<int> EvenCuts(int count, int n) {
  std::vector<int> cuts;
  for (int k = 0; k < n; ++k) {
    const int call = 1 + static_cast<int>((k + 0.5) * count / n);
    if (cuts.empty() || cuts.back() != call) cuts.push_back(std::min(call, count));
  }
  return cuts;
}

TEST(PowerCutFigures, Sweep) {
  SKIP_UNLESS_EMULATOR(DosEmulator::kFreeDos, VELOMAR_BINARY_DIR "/dos/VLINSTAL.EXE",
                       VELOMAR_BINARY_DIR "/tests/dos/POWERCUT.COM");
  const CutSituation situations[] = {CutSituation::kFreshInstall, CutSituation::kUpgrade};
  std::vector<UncutRun> uncut(2);
  std::vector<Cut> cuts;
  for (int s = 0; s < 2; ++s) {
    uncut[s] = RunUncut(situations[s]);
    ASSERT_FALSE(HasFailure()) << "the uncut " << CutSituationName(situations[s]) << " failed";
    if (callsOnly) {
      for (size_t i = 0; i < uncut[s].calls.calls.size(); ++i)
        std::printf("%s %4zu %s\n", CutSituationName(situations[s]), i + 1,
                    uncut[s].calls.calls[i].line.c_str());
      continue;
    }
    const int share = cutsInAll / 2 + (s == 0 ? cutsInAll % 2 : 0);
    const std::vector<int> calls = EvenCuts(uncut[s].calls.counted, share);
    for (int call : calls) cuts.push_back({situations[s], call});
    std::printf("%s: %d calls, %d cuts\n", CutSituationName(situations[s]), uncut[s].calls.counted,
                static_cast<int>(calls.size()));
  }

  if (callsOnly) return;
  std::vector<CutOutcome> outcomes(cuts.size());
  std::atomic<size_t> next{0};
  std::mutex output;
  std::vector<std::thread> workers;
  for (int j = 0; j < jobs; ++j)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < cuts.size();) {
        const int s = cuts[i].situation == CutSituation::kFreshInstall ? 0 : 1;
        outcomes[i] = RunWithPowerCut(cuts[i].situation, uncut[s], cuts[i].call);
        const std::vector<std::string> faults = outcomes[i].Faults();
        const std::lock_guard<std::mutex> lock(output);
        std::printf("%-12s cut before call %4d (%s): %s\n", CutSituationName(cuts[i].situation),
                    cuts[i].call, outcomes[i].expectedFunction.c_str(),
                    faults.empty() ? "kept" : "BROKE");
        for (const std::string& fault : faults) std::printf("    %s\n", fault.c_str());
        std::fflush(stdout);
      }
    });
  for (std::thread& worker : workers) worker.join();

  std::printf("\n%-70s %6s %8s %6s\n", "", "fresh", "upgrade", "all");
  const auto count = [&](const std::function<bool(const CutOutcome&)>& broke, int s) {
    int n = 0;
    for (size_t i = 0; i < cuts.size(); ++i)
      if ((s < 0 || cuts[i].situation == situations[s]) && broke(outcomes[i])) ++n;
    return n;
  };
  const auto row = [&](const char* what, const std::function<bool(const CutOutcome&)>& broke) {
    std::printf("%-70s %6d %8d %6d\n", what, count(broke, 0), count(broke, 1), count(broke, -1));
  };
  row("cuts", [](const CutOutcome&) { return true; });
  for (const Figure& figure : kFigures) row(figure.what, figure.broke);
  row("broke any part of the promise", [](const CutOutcome& o) { return !o.Faults().empty(); });
  // What the figures rest on: every run stopped at its call, and at the call the uncut run made.
  for (const CutOutcome& outcome : outcomes) {
    EXPECT_TRUE(outcome.cut) << outcome.Report();
    EXPECT_EQ(outcome.cutFunction.substr(0, 2), outcome.expectedFunction) << outcome.Report();
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2);
  for (int i = 1; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--calls") == 0) {
      callsOnly = true;
      --i;
    } else if (i + 1 == argc) {
      std::cerr << "usage: velomar_power_cut_figures [--cuts N] [--jobs J] | --calls\n";
      return 2;
    } else if (std::strcmp(argv[i], "--cuts") == 0) {
      cutsInAll = std::max(2, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--jobs") == 0) {
      jobs = std::max(1, std::atoi(argv[i + 1]));
    } else {
      std::cerr << "usage: velomar_power_cut_figures [--cuts N] [--jobs J] | --calls\n";
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
