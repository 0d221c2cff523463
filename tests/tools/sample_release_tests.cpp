// velomar-sample and scripts/sample-product.sh, run as the real programs: the sample release that
// the demos, the browser page and the benchmarks install.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "payload/release_2208.h"
#include "support/built_programs.h"
#include "support/release_fixture.h"
#include "support/temp_drive.h"
#include "upgrade/loadable_program.h"

namespace {

ToolRun Sample(const std::vector<std::string>& args) {
  return RunProgram(BuiltProgram(kSampleTool), args);
}

std::string Bytes(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadHostFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// An MS-DOS program ("MZ" first) long enough for every key position.
std::string WriteExecutable(const std::string& path) {
  std::string exe(6000, '\0');
  for (size_t k = 0; k < exe.size(); ++k) exe[k] = static_cast<char>(1 + k % 250);
  exe[0] = 'M';
  exe[1] = 'Z';
  WriteHostText(path, exe);
  return exe;
}

TEST(SampleRelease, ProductFilesOfRelease2208) {
  SKIP_UNLESS_BUILT({kSampleTool, kReleaseTool});
  TempFolder work;
  const ToolRun run = Sample({"product", work.Path("product")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const ReleaseFile& file : kRelease2208Files) {
    SCOPED_TRACE(file.name);
    const std::string bytes = Bytes(work.Path("product/") + file.name);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(file.size));
    // Text-like, as an archive should pack it; VL.EXE is the sample's program (below).
    if (std::string(file.name) == "VL.EXE") continue;
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return (c >= '0' && c <= '9') || c == '\n'; }));
  }
  // Of release 2208's sizes: the build warns of nothing.
  const ToolRun build =
      RunReleaseTool({"build", "-o", work.Path("VL2208SL.EXE"), work.Path("product")});
  EXPECT_EQ(build.exitCode, 0);
  EXPECT_EQ(build.err, "");
}

// Every sample product's VL.EXE, with --dos and without, is the sample's MS-DOS program as the
// build assembled it: an MZ program of the length of release 2208's VL.EXE, all of it the load
// image, so that MS-DOS loads it whole and the upgrade's export runs it; one byte less is a
// program cut short. The other 19 files are the same either way.
TEST(SampleRelease, EveryProductsVlIsTheLoadableDosProgram) {
  SKIP_UNLESS_BUILT({kSampleTool});
  TempDrive drive;
  ASSERT_EQ(Sample({"product", drive.Path("PLAIN")}).exitCode, 0);
  ASSERT_EQ(Sample({"product", "--dos", drive.Path("DOS")}).exitCode, 0);
  const std::string program = drive.Read("PLAIN/VL.EXE");
  EXPECT_EQ(program.size(), static_cast<size_t>(kRelease2208Files[0].size));
  EXPECT_EQ(program.substr(0, 2), "MZ");
  EXPECT_TRUE(program == Bytes(VELOMAR_BINARY_DIR "/tools/sample/VL.EXE"))
      << "VL.EXE is not the program assembled from tools/sample/dos/vl.s";
  EXPECT_TRUE(IsLoadableProgram("C:\\PLAIN\\VL.EXE"));
  drive.Write("CUT.EXE", program.substr(0, program.size() - 1));
  EXPECT_FALSE(IsLoadableProgram("C:\\CUT.EXE"));
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const std::string name = BuiltInFileName(entry);
    EXPECT_EQ(drive.Read("DOS/" + name), drive.Read("PLAIN/" + name)) << name;
  }
}

// The release accepted as release 2208, its archive stamped and holding it.
TEST(SampleRelease, ReleaseAndStampedArchive) {
  SKIP_UNLESS_BUILT({kSampleTool, kReleaseTool});
  TempFolder work;
  const ToolRun run = Sample({"release", work.Path("product"), work.Path("INSTALL")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string release = work.Path("INSTALL/VL2208SL.EXE");
  const std::string archive = work.Path("INSTALL/VL2208SL.ZIP");
  // What the build and the stamp said, in turn.
  EXPECT_EQ(run.out.rfind(release + ": 2184980 bytes, 20 entries\n" + archive + ": stamped", 0), 0u)
      << run.out;
  EXPECT_EQ(Bytes(release).size(), static_cast<size_t>(kRelease2208Length));
  const ToolRun list = RunReleaseTool({"list", release});
  EXPECT_EQ(list.exitCode, 0) << list.out;
  EXPECT_EQ(RunReleaseTool({"check", archive}).exitCode, 0);
  const ToolRun unzipped = RunProgram("/usr/bin/unzip", {"-p", archive, "VL2208SL.EXE"});
  EXPECT_TRUE(unzipped.out == Bytes(release)) << "the archive does not hold the release";
}

// --exe puts the given program in front; --bare-zip leaves the archive's extra fields out.
TEST(SampleRelease, GivenExecutableAndBareArchive) {
  SKIP_UNLESS_BUILT({kSampleTool, kReleaseTool});
  TempFolder work;
  const std::string exe = WriteExecutable(work.Path("INST.EXE"));
  for (const bool bare : {false, true}) {
    SCOPED_TRACE(bare ? "bare" : "with extra fields");
    const std::string folder = work.Path(bare ? "bare" : "plain");
    std::vector<std::string> args = {"release", "--dos", "--exe", work.Path("INST.EXE")};
    if (bare) args.push_back("--bare-zip");
    args.insert(args.end(), {folder + "/product", folder});
    const ToolRun run = Sample(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Bytes(folder + "/VL2208SL.EXE").substr(0, exe.size()), exe);
    EXPECT_EQ(Bytes(folder + "/product/VL.EXE").substr(0, 2), "MZ");
    // The local header's extra field length, bytes 28 and 29.
    const std::string zip = Bytes(folder + "/VL2208SL.ZIP");
    ASSERT_GT(zip.size(), 30u);
    EXPECT_EQ(zip[28] == 0 && zip[29] == 0, bare);
  }
}

TEST(SampleRelease, UsageErrors) {
  SKIP_UNLESS_BUILT({kSampleTool});
  TempFolder work;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"frob", work.path()},
           {"product"},
           {"product", work.Path("a"), work.Path("b")},
           {"product", "--exe", "X", work.Path("a")},
           {"release", work.Path("a")},
           {"release", "--exe"},
       }) {
    const ToolRun run = Sample(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err.rfind("velomar-sample: ", 0), 0u) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(work.Path("a")));
}

// scripts/sample-product.sh makes the same product files through the build's velomar-sample.
TEST(SampleRelease, ScriptMakesTheSameFiles) {
  SKIP_UNLESS_BUILT({kSampleTool});
  TempFolder work;
  for (const char* dos : {"", "--dos"}) {
    SCOPED_TRACE(dos);
    const std::string mine = work.Path(std::string("tool") + dos);
    const std::string script = work.Path(std::string("script") + dos);
    std::vector<std::string> args = {"product", mine};
    std::vector<std::string> scriptArgs = {script};
    if (*dos != '\0') {
      args.insert(args.begin() + 1, dos);
      scriptArgs.insert(scriptArgs.begin(), dos);
    }
    ASSERT_EQ(Sample(args).exitCode, 0);
    const ToolRun run = RunProgram(VELOMAR_SOURCE_DIR "/scripts/sample-product.sh", scriptArgs,
                                   {"VELOMAR_BUILD_DIR=" VELOMAR_BINARY_DIR});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const ReleaseFile& file : kRelease2208Files)
      EXPECT_TRUE(Bytes(script + "/" + file.name) == Bytes(mine + "/" + file.name)) << file.name;
  }
}

}  // namespace
