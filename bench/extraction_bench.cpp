// Extraction of a release against a plain copy of the same files with cat, for the sizes of
// release 2208 and for a release of about 30 MB, and the peak memory of a process that does
// nothing but one extraction. bench/run_extraction_bench.sh prints the ratios.
//
// The extraction commits each file it writes (the file, then its folder) and resets the disk
// before the last screen would appear, as an installation does; so each copy syncs its files the
// same way: the 20 product files copied one by one, each synced (fsync) once written, and the
// folder synced at the end.
//
// The releases are sample releases (tools/sample) built by the real velomar-release:
// VELOMAR_RELEASE_TOOL, or ../tools/velomar-release beside this program.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "payload/extraction.h"
#include "payload/release_layout.h"
#include "platform/dos_services.h"
#include "platform/host/files/host_drives.h"
#include "sample/sample_release.h"

namespace {

namespace fs = std::filesystem;

// Each size of release 2208 times 14: 29,939,784 bytes of files, below the 37,675,151 bytes at
// which the gauge's 32-bit product would overflow.
constexpr int32_t kLargeFactor = 14;

std::string Folder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "velomar-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

std::string ReleaseTool() {
  if (const char* tool = std::getenv("VELOMAR_RELEASE_TOOL")) return tool;
  return (fs::read_symlink("/proc/self/exe").parent_path() / ".." / "tools" / "velomar-release")
      .string();
}

int Run(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (!stdoutPath.empty()) {
      const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || dup2(out, 1) < 0) _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds C:\<name>\VL2208SL.EXE once, the sample release of the sizes of release 2208 times factor
// with varied contents, which no file system or cache makes light of; the DOS path of the release.
std::string ReleaseOf(const std::string& name, int32_t factor) {
  const std::string dir = Folder() + "/" + name;
  const std::string release = dir + "/VL2208SL.EXE";
  if (fs::exists(release)) return "C:\\" + name + "\\VL2208SL.EXE";
  SampleRelease sample;
  for (int32_t& size : sample.product.sizes) size *= factor;
  sample.product.contents = SampleContents::kVaried;
  sample.productDir = dir + "/product";
  sample.releaseDir = dir;
  const SampleLog log = MakeSampleRelease(sample, ReleaseTool());
  if (!log.ok()) {
    std::fprintf(stderr, "cannot build %s with %s: %s\n%s", release.c_str(), ReleaseTool().c_str(),
                 log.failure.c_str(), log.err.c_str());
    std::exit(1);
  }
  return "C:\\" + name + "\\VL2208SL.EXE";
}

// Start-up's part (open, header, trailer) and ExtractAll into C:\<name>OUT; false on a failure.
bool ExtractRelease(const std::string& name, const std::string& dosRelease) {
  Installer.ReleaseHandle = HandleOpenForReading(dosRelease.c_str());
  if (Installer.ReleaseHandle < 0) return false;
  bool ok = HandleRead(Installer.ReleaseHandle, kHeaderAreaLength, HeaderBlock() + 1) ==
            kHeaderAreaLength;
  UnscrambleTrailer();
  Installer.TotalLength = TrailerTotalLength();
  Installer.BytesToExtract = Installer.TotalLength - EntryOffset(1);
  // The install folder made as the install-directory prompt makes a missing one.
  const std::string out = "C:\\" + name + "OUT";
  ok = ok && DosMakeDir(out.c_str()) == 0 && HostSetCurrent(out.c_str()) && ExtractAll() == 0 &&
       Installer.BytesToExtract == 0;
  (void)HandleClose(Installer.ReleaseHandle);  // only read: nothing to lose
  DosResetDisk();                              // as before the last screen
  return ok;
}

// The host paths of the product files a release was built from, and of their copies.
std::string ProductFile(const std::string& name, int entry) {
  return Folder() + "/" + name + "/product/" + BuiltInFileName(entry);
}
std::string CopiedFile(const std::string& name, int entry) {
  return Folder() + "/" + name + "OUT/" + BuiltInFileName(entry);
}

int64_t ProductBytes(const std::string& name) {
  int64_t bytes = 0;
  for (int entry = 1; entry <= kEntryCount; ++entry)
    bytes += static_cast<int64_t>(fs::file_size(ProductFile(name, entry)));
  return bytes;
}

// fsync of a file or folder by its path; false when it failed.
bool Synced(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

void MapDrive() {
  static const bool mapped = HostMapDrive('C', Folder().c_str());
  if (!mapped) std::abort();
}

// Every run writes into a new folder that it makes, as a fresh installation does and as cat
// writes a new file: truncating what the run before left would time the file system's freeing
// of it. The folder of the run before goes untimed.
void RemoveOutput(benchmark::State& state, const std::string& name) {
  state.PauseTiming();
  std::error_code ignored;
  fs::remove_all(Folder() + "/" + name + "OUT", ignored);
  state.ResumeTiming();
}

bool MadeOutput(const std::string& out) {
  return mkdir(out.c_str(), 0777) == 0;
}

void BM_Extract(benchmark::State& state, const char* name, int32_t factor) {
  MapDrive();
  const std::string release = ReleaseOf(name, factor);
  for (auto _ : state) {
    RemoveOutput(state, name);
    if (!ExtractRelease(name, release)) state.SkipWithError("extraction failed");
  }
  state.SetBytesProcessed(state.iterations() * Installer.TotalLength);
}

// Each product file copied by cat, then synced; the folder synced at the end.
void BM_CatCopy(benchmark::State& state, const char* name, int32_t factor) {
  MapDrive();
  ReleaseOf(name, factor);
  const std::string out = Folder() + "/" + name + "OUT";
  for (auto _ : state) {
    RemoveOutput(state, name);
    if (!MadeOutput(out)) state.SkipWithError("mkdir failed");
    for (int entry = 1; entry <= kEntryCount; ++entry) {
      if (Run({"/bin/cat", ProductFile(name, entry)}, CopiedFile(name, entry)) != 0 ||
          !Synced(CopiedFile(name, entry), O_RDONLY)) {
        state.SkipWithError("cat failed");
      }
    }
    if (!Synced(out, O_RDONLY | O_DIRECTORY)) state.SkipWithError("folder sync failed");
  }
  state.SetBytesProcessed(state.iterations() * ProductBytes(name));
}

// The same files copied in this process with read and write in chunks of 16,384 bytes, as the
// extraction transfers them, each synced before it is closed and the folder at the end: what an
// extraction costs beyond its unscrambling and its gauge.
void BM_ChunkCopy(benchmark::State& state, const char* name, int32_t factor) {
  MapDrive();
  ReleaseOf(name, factor);
  const std::string out = Folder() + "/" + name + "OUT";
  static char buffer[kTransferBufferSize];
  for (auto _ : state) {
    RemoveOutput(state, name);
    if (!MadeOutput(out)) state.SkipWithError("mkdir failed");
    for (int entry = 1; entry <= kEntryCount; ++entry) {
      const int in = open(ProductFile(name, entry).c_str(), O_RDONLY | O_CLOEXEC);
      const int copy =
          open(CopiedFile(name, entry).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ssize_t n;
      while ((n = read(in, buffer, sizeof buffer)) > 0)
        if (write(copy, buffer, static_cast<size_t>(n)) != n) state.SkipWithError("write failed");
      if (fsync(copy) != 0) state.SkipWithError("fsync failed");
      close(in);
      close(copy);
    }
    if (!Synced(out, O_RDONLY | O_DIRECTORY)) state.SkipWithError("folder sync failed");
  }
  state.SetBytesProcessed(state.iterations() * ProductBytes(name));
}

// The peak resident memory of a child that extracts the release and of one that does nothing:
// each whole process as the kernel counts it (bench/peak_memory.h), and what the extraction adds.
void BM_PeakMemory(benchmark::State& state, const char* name, int32_t factor) {
  MapDrive();
  const std::string release = ReleaseOf(name, factor);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  long extracting = 0, idle = 0;
  for (auto _ : state) {
    const auto peak = [&](const std::vector<std::string>& args) {
      const long kb = PeakOfChild(args);
      if (kb < 0) state.SkipWithError("child failed");
      return kb;
    };
    RemoveOutput(state, name);
    extracting = peak({self, "--extract-child", Folder(), name, release});
    idle = peak({self, "--idle-child"});
  }
  state.counters["peak_kb"] = static_cast<double>(extracting);
  state.counters["idle_peak_kb"] = static_cast<double>(idle);
  state.counters["extraction_kb"] = static_cast<double>(extracting - idle);
}

BENCHMARK_CAPTURE(BM_Extract, release2208, "R2208", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatCopy, release2208, "R2208", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChunkCopy, release2208, "R2208", 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Extract, release30MB, "R30MB", kLargeFactor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CatCopy, release30MB, "R30MB", kLargeFactor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChunkCopy, release30MB, "R30MB", kLargeFactor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PeakMemory, release2208, "R2208", 1)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The children of BM_PeakMemory: one extraction, or nothing, then exit.
  if (argc == 5 && std::strcmp(argv[1], "--extract-child") == 0) {
    if (!HostMapDrive('C', argv[2]) || !ExtractRelease(argv[3], argv[4])) return 1;
    std::printf("%ld\n", OwnPeakKb());
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--idle-child") == 0) {
    std::printf("%ld\n", OwnPeakKb());
    return 0;
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(Folder(), ignored);
  return 0;
}
