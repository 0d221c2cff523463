// Removal of the files that match a pattern, as an upgrade removes DATA\*.VL? (find first, clear
// read-only, delete, find next), for 1,000, 16,000 and 64,000 matching files, in an install folder
// that holds 16,000 other files beside DATA, and `find -delete` of the same files in the same run.
// Two host layouts: names in upper case (DATA/F00001.VLA, O00001.DAT), as DOS makes them, and in
// lower case (data/f00001.vla, o00001.dat), as Linux users have them, where no DOS name is the
// host name itself. bench/run_removal_bench.sh prints the ratios, and under strace the system
// calls of one removal of 1,000 files (--count-calls), which lie between two marks that strace
// shows: a write of "removal starts" and of "removal ends" to descriptor -1. And the peak
// memory of a process that does an upgrade's removal (RemoveReplacedFiles, DATA\*.VL? among its
// steps) of 16,000, 64,000 and 256,000 files in DATA, against that of a process doing nothing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "platform/host/files/host_drives.h"
#include "screen/text.h"
#include "upgrade/file_removal.h"

namespace {

namespace fs = std::filesystem;

const std::string& Drive() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "velomar-removal-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

constexpr int64_t kOthers = 16000;

std::string DataFolder(bool lower) {
  return Drive() + (lower ? "/data" : "/DATA");
}

void Touch(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0 || write(fd, "x", 1) != 1) std::abort();
  close(fd);
}

// The install folder (the drive's folder) holds 16,000 other files in the layout's case, and the
// DATA folder count files that DATA\*.VL? matches.
void FillData(int64_t count, bool lower) {
  static int othersLower = -1;
  if (othersLower != static_cast<int>(lower)) {
    for (const auto& entry : fs::directory_iterator(Drive())) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
    for (int64_t i = 0; i < kOthers; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, lower ? "/o%05d.dat" : "/O%05d.DAT", static_cast<int>(i));
      Touch(Drive() + name);
    }
    othersLower = lower;
  }
  fs::remove_all(DataFolder(false));
  fs::remove_all(DataFolder(true));
  const std::string data = DataFolder(lower);
  fs::create_directories(data);
  for (int64_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, lower ? "/f%05d.vl%c" : "/F%05d.VL%c", static_cast<int>(i),
                  static_cast<char>((lower ? 'a' : 'A') + i % 26));
    Touch(data + name);
  }
}

void CheckAllRemoved(benchmark::State& state, bool lower) {
  if (!fs::is_empty(DataFolder(lower))) {
    state.SkipWithError("the matching files were not all removed");
  }
}

// Arguments: the number of matching files, and 1 for the lower-case layout.
void BM_RemoveMatching(benchmark::State& state) {
  const bool lower = state.range(1) != 0;
  HostResetDrives();
  if (!HostMapDrive('C', Drive().c_str()) || !HostSetCurrent("C:\\")) std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    FillData(state.range(0), lower);
    state.ResumeTiming();
    RemoveMatching("DATA\\*.VL?");
    state.PauseTiming();
    CheckAllRemoved(state, lower);
    state.ResumeTiming();
  }
  HostResetDrives();
}

void BM_FindDelete(benchmark::State& state) {
  const bool lower = state.range(1) != 0;
  const std::string data = DataFolder(lower);
  for (auto _ : state) {
    state.PauseTiming();
    FillData(state.range(0), lower);
    state.ResumeTiming();
    const pid_t child = fork();
    if (child == 0) {
      execlp("find", "find", data.c_str(), "-name", lower ? "*.vl?" : "*.VL?", "-delete",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    state.PauseTiming();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("find failed");
    CheckAllRemoved(state, lower);
    state.ResumeTiming();
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  for (const int lower : {0, 1}) {
    for (const int count : {1000, 16000, 64000}) benchmark->Args({count, lower});
  }
  benchmark->ArgNames({"files", "lower"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_RemoveMatching)->Apply(Sizes);
BENCHMARK(BM_FindDelete)->Apply(Sizes);

// Arguments as BM_RemoveMatching's. One run: the files are many.
void BM_PeakMemory(benchmark::State& state) {
  const bool lower = state.range(1) != 0;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  long removing = 0, idle = 0;
  for (auto _ : state) {
    FillData(state.range(0), lower);
    removing = PeakOfChild({self, "--removal-child", Drive()});
    idle = PeakOfChild({self, "--idle-child"});
    if (removing < 0 || idle < 0) state.SkipWithError("child failed");
    CheckAllRemoved(state, lower);
  }
  state.counters["peak_kb"] = static_cast<double>(removing);
  state.counters["idle_peak_kb"] = static_cast<double>(idle);
  state.counters["removal_kb"] = static_cast<double>(removing - idle);
}
BENCHMARK(BM_PeakMemory)
    ->ArgsProduct({{16000, 64000, 256000}, {0, 1}})
    ->ArgNames({"files", "lower"})
    ->Iterations(1)
    ->Repetitions(1);

// One removal of count matching files, between the marks, in the layout given; false when it
// left a file.
bool RemoveOnceBetweenMarks(int64_t count, bool lower) {
  FillData(count, lower);
  HostResetDrives();
  if (!HostMapDrive('C', Drive().c_str()) || !HostSetCurrent("C:\\")) return false;
  constexpr char kStarts[] = "removal starts";
  constexpr char kEnds[] = "removal ends";
  (void)!write(-1, kStarts, sizeof kStarts - 1);
  RemoveMatching("DATA\\*.VL?");
  (void)!write(-1, kEnds, sizeof kEnds - 1);
  HostResetDrives();
  return fs::is_empty(DataFolder(lower));
}

}  // namespace

int main(int argc, char** argv) {
  // The children of BM_PeakMemory: an upgrade's removal in the drive's folder, or nothing.
  if (argc == 3 && std::string(argv[1]) == "--removal-child") {
    if (!HostMapDrive('C', argv[2]) || !HostSetCurrent("C:\\")) return 1;
    RemoveReplacedFiles();
    std::printf("%ld\n", OwnPeakKb());
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--idle-child") {
    std::printf("%ld\n", OwnPeakKb());
    return 0;
  }
  // --count-calls FILES LOWER: one removal between the marks, for strace to count.
  if (argc == 4 && std::string(argv[1]) == "--count-calls") {
    const bool removed = RemoveOnceBetweenMarks(std::atoll(argv[2]), std::atoi(argv[3]) != 0);
    std::error_code ignored;
    fs::remove_all(Drive(), ignored);
    return removed ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Drive(), ignored);
  return 0;
}
