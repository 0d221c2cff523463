// Removal of the files that match a pattern, as an upgrade removes DATA\*.VL? (find first, clear
// read-only, delete, find next), for 1,000, 4,000 and 16,000 matching files, beside
// `find -delete` of the same files in the same run. The host names are lower case, so every
// delete looks its name up case-insensitively. bench/run_removal_bench.sh prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

// DATA holds count files that DATA\*.VL? matches, and one that it does not.
void FillData(int64_t count) {
  const std::string data = Drive() + "/DATA";
  fs::remove_all(data);
  fs::create_directories(data);
  for (int64_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%05d.vl%c", static_cast<int>(i),
                  static_cast<char>('a' + i % 26));
    const int fd = open((data + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, "x", 1) != 1) std::abort();
    close(fd);
  }
  const int keep = open((data + "/keep.dat").c_str(), O_WRONLY | O_CREAT, 0644);
  close(keep);
}

void CheckOnlyKeepLeft(benchmark::State& state) {
  int64_t left = 0;
  for (const auto& entry : fs::directory_iterator(Drive() + "/DATA")) {
    (void)entry;
    ++left;
  }
  if (left != 1) state.SkipWithError("the matching files were not all removed");
}

void BM_RemoveMatching(benchmark::State& state) {
  HostResetDrives();
  if (!HostMapDrive('C', Drive().c_str()) || !HostSetCurrent("C:\\")) std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    FillData(state.range(0));
    state.ResumeTiming();
    RemoveMatching("DATA\\*.VL?");
    state.PauseTiming();
    CheckOnlyKeepLeft(state);
    state.ResumeTiming();
  }
  HostResetDrives();
}

void BM_FindDelete(benchmark::State& state) {
  const std::string data = Drive() + "/DATA";
  for (auto _ : state) {
    state.PauseTiming();
    FillData(state.range(0));
    state.ResumeTiming();
    const pid_t child = fork();
    if (child == 0) {
      execlp("find", "find", data.c_str(), "-name", "*.vl?", "-delete",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    state.PauseTiming();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("find failed");
    CheckOnlyKeepLeft(state);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_RemoveMatching)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FindDelete)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Drive(), ignored);
  return 0;
}
