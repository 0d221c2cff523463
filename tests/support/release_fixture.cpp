/*
 * Builds releases for tests in two steps: TestRelease fills in a description, and MakeTestRelease
 * hands it to the sample maker with the path of the real velomar-release. BuildTestRelease and
 * BuildTestArchive join the steps, each setting one field in between. A failed build is recorded
 * with ADD_FAILURE, which lets the test go on, so callers must check the result.
 */
#include "support/release_fixture.h"

#include <gtest/gtest.h>

#include "payload/release_layout.h"

namespace {

const char kReleaseTool[] = VELOMAR_BINARY_DIR "/tools/velomar-release";

// The tests' product: the varied contents, which show any byte that extraction gets wrong, in
// all 20 files (the sample's VL.EXE would be mostly zero fill, and no fit for other sizes).
SampleProduct TestProduct(const std::vector<int32_t>& sizes) {
  SampleProduct product;
  product.sizes = sizes;
  product.contents = SampleContents::kVaried;
  product.program.clear();
  return product;
}

}  // namespace

SampleRelease TestRelease(const std::string& dir, const std::vector<int32_t>& sizes) {
  SampleRelease sample;
  sample.product = TestProduct(sizes);
  sample.productDir = dir + "/product";
  sample.releaseDir = dir;
  return sample;
}

bool MakeTestRelease(const SampleRelease& sample) {
  const SampleLog log = MakeSampleRelease(sample, kReleaseTool);
  if (!log.ok()) ADD_FAILURE() << "the test release: " << log.failure << ": " << log.err;
  return log.ok();
}

// The contents kind must stay the one TestProduct sets, or these bytes would no longer match the
// files in the release.
std::vector<uint8_t> ProductBytes(int entry, int32_t size) {
  return SampleFileBytes(entry, size, SampleContents::kVaried);
}

void WriteProductFiles(const std::string& dir, const std::vector<int32_t>& sizes) {
  // On a wrong count ASSERT_EQ returns from this function only: the caller goes on, with no file
  // written.
  ASSERT_EQ(sizes.size(), static_cast<size_t>(kEntryCount));
  std::string error;
  if (!WriteSampleProduct(dir, TestProduct(sizes), error))
    ADD_FAILURE() << "cannot write " << error;
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& cwd) {
  const ToolRun run = RunProcess(program, args, env, cwd);
  // A program that ran and ended with exit code 1, say, is no failure here: the caller judges the
  // code.
  if (!run.ran) ADD_FAILURE() << "cannot run " << program;
  return run;
}

ToolRun RunReleaseTool(const std::vector<std::string>& args) {
  return RunProgram(kReleaseTool, args);
}

std::string BuildTestRelease(const std::string& dir, const std::vector<int32_t>& sizes,
                             const std::string& exe) {
  SampleRelease sample = TestRelease(dir, sizes);
  sample.exe = exe;
  return MakeTestRelease(sample) ? SampleReleasePath(sample) : "";
}

std::string BuildTestArchive(const std::string& dir, const std::vector<int32_t>& sizes) {
  SampleRelease sample = TestRelease(dir, sizes);
  sample.archive = true;
  return MakeTestRelease(sample) ? SampleArchivePath(sample) : "";
}
