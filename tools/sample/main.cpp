// velomar-sample: makes the sample release that the demos, the browser page and the benchmarks
// install (scripts/sample-product.sh runs its first form).
//
//   velomar-sample product [--dos] DIR
//   velomar-sample release [--dos] [--exe FILE] [--bare-zip] PRODUCT_DIR RELEASE_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sample/sample_release.h"

namespace {

const char kUsage[] =
    "Usage: velomar-sample product [--dos] DIR\n"
    "       velomar-sample release [--dos] [--exe FILE] [--bare-zip] PRODUCT_DIR RELEASE_DIR\n"
    "\n"
    "product writes the 20 product files of a sample release into DIR: the sizes of release\n"
    "2208, text-like contents, and as VL.EXE a small MS-DOS program that says what it is and\n"
    "whose VL EXPORT FILE writes a configuration. release writes them into PRODUCT_DIR, builds\n"
    "VL2208SL.EXE from them in RELEASE_DIR with the velomar-release beside this program, zips\n"
    "it into VL2208SL.ZIP there and stamps the archive.\n"
    "\n"
    "  --dos       the release's executable part is the MS-DOS installer (build --dos); the\n"
    "              product files are the same with it and without\n"
    "  --exe FILE  the release's executable part (build --exe FILE)\n"
    "  --bare-zip  the archive without extra file attributes (zip -X)\n"
    "\n"
    "Exit status: 0 made; 1 a file could not be written or a step failed; 2 a usage error.\n";

// Returns the exit status as well as printing, so that main can end with the call itself.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "velomar-sample: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// The link names the running program's own file even when it was started through PATH, which
// argv[0] alone would not tell. If it cannot be read, self is empty and the result is the bare
// name velomar-release.
std::string ReleaseToolBesideThis() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "velomar-release").string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  if (args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool release = args[0] == "release";
  if (!release && args[0] != "product") return Usage("unknown command " + args[0]);

  SampleRelease sample;
  std::vector<std::string> operands;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--dos") {
      // Accepted for product too, where it changes nothing: that branch passes on just the folder
      // and sample.product.
      sample.dosInstaller = true;
    } else if (release && args[i] == "--exe" && i + 1 < args.size()) {
      // The next argument is taken as the value whatever it looks like, even --dos. An --exe that
      // comes last has no value and falls through to the unknown option message.
      sample.exe = args[++i];
    } else if (release && args[i] == "--bare-zip") {
      sample.bareArchive = true;
    } else if (args[i].starts_with("-")) {
      // Reached as well by --exe and --bare-zip when the command is product.
      return Usage("unknown option " + args[i]);
    } else {
      operands.push_back(args[i]);
    }
  }
  if (operands.size() != (release ? 2u : 1u)) return Usage("wrong number of operands");

  if (!release) {
    std::string error;
    if (WriteSampleProduct(operands[0], sample.product, error)) return 0;
    std::fprintf(stderr, "velomar-sample: %s\n", error.c_str());
    return 1;
  }
  sample.productDir = operands[0];
  sample.releaseDir = operands[1];
  // Set whatever the options are: --bare-zip changes how the archive is made, not whether it is.
  sample.archive = true;
  const SampleLog log = MakeSampleRelease(sample, ReleaseToolBesideThis());
  // Both logs are printed before the outcome is looked at, so a failed run still shows its output,
  // and the failure itself comes last on standard error.
  std::fputs(log.out.c_str(), stdout);
  std::fputs(log.err.c_str(), stderr);
  if (log.ok()) return 0;
  std::fprintf(stderr, "velomar-sample: %s\n", log.failure.c_str());
  return 1;
}
