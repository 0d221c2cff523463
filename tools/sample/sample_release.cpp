/*
 * Makes a release by running its steps in order: product files, build, then optionally zip and
 * stamp. Each step needs what the one before it left on disk, so the first failure ends the
 * sequence. One SampleLog passes through Step, gathering output and the failure text that marks
 * the whole run as failed.
 */
#include "sample/sample_release.h"

#include <filesystem>
#include <vector>

#include "payload/release_names.h"
#include "sample/process_run.h"

namespace {

// Runs one step; false, with the failure noted, when it did not end with exit code 0.
bool Step(SampleLog& log, const std::string& what, const std::string& program,
          const std::vector<std::string>& args, const std::string& cwd = "") {
  const ProcessRun run = RunProcess(program, args, {}, cwd);
  // Kept before the checks, so a failed step's own messages reach the caller too.
  log.out += run.out;
  log.err += run.err;
  if (!run.ran) {
    log.failure = what + ": cannot run " + program;
    return false;
  }
  if (run.exitCode != 0) {
    log.failure = what + " failed (exit code " + std::to_string(run.exitCode) + ")";
    return false;
  }
  return true;
}

}  // namespace

std::string SampleReleasePath(const SampleRelease& sample) {
  return sample.releaseDir + "/" + kReleaseProgramName;
}

std::string SampleArchivePath(const SampleRelease& sample) {
  return sample.releaseDir + "/" + DistributionArchiveName().Asciiz();
}

SampleLog MakeSampleRelease(const SampleRelease& sample, const std::string& releaseTool) {
  SampleLog log;
  std::string error;
  if (!WriteSampleProduct(sample.productDir, sample.product, error)) {
    log.failure = "the product files: " + error;
    return log;
  }
  std::error_code made;
  std::filesystem::create_directories(sample.releaseDir, made);
  if (made) {
    log.failure = sample.releaseDir + ": " + made.message();
    return log;
  }
  std::vector<std::string> build = {"build", "-o", SampleReleasePath(sample), sample.productDir};
  // A named program wins over dosInstaller; with neither, the tool gets no option for the
  // executable part.
  if (!sample.exe.empty())
    build.insert(build.end(), {"--exe", sample.exe});
  else if (sample.dosInstaller)
    build.push_back("--dos");
  if (!Step(log, "velomar-release build", releaseTool, build)) return log;
  if (!sample.archive) return log;

  std::vector<std::string> zip = {"-q"};
  if (sample.bareArchive) zip.push_back("-X");
  zip.insert(zip.end(), {DistributionArchiveName().Asciiz(), kReleaseProgramName});
  // Run inside releaseDir so that the archive stores the bare file name, without the folder's
  // path.
  if (!Step(log, "zip", "zip", zip, sample.releaseDir)) return log;
  // The result needs no test: Step has noted a failure in log, which is returned either way.
  Step(log, "velomar-release stamp", releaseTool, {"stamp", SampleArchivePath(sample)});
  return log;
}
