// velomar-release stamp and check read the archive in pieces; velomar-release-whole has them as
// they were with the archive held whole (tools/whole_archive_tool). On every archive of the
// table, each run in turn by both on a copy of its own, they give the same exit code, standard
// output and messages, and leave the same bytes, mode and folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_machine/host_programs.h"
#include "integrity/integrity_reference.h"
#include "support/built_programs.h"
#include "support/host_files.h"
#include "support/release_fixture.h"
#include "support/zip_comment.h"

namespace {

namespace fs = std::filesystem;
namespace ref = integrity_reference;

constexpr char kWholeArchiveTool[] = "tests/velomar-release-whole";
constexpr char kArchive[] = "VL2208SL.ZIP";
constexpr size_t kSealFill = 768;
constexpr size_t kWholeStamp = 10 + kSealFill + 70;  // seal line and record

// What a run left: its exit code and output, and the archive's folder.
struct Outcome {
  int exitCode = -1;
  std::string out, err;
  bool exists = false;
  std::vector<uint8_t> bytes;
  mode_t mode = 0;
  std::vector<std::string> names;  // the folder's, sorted: no temporary file left
};

Outcome RunOn(const char* program, const std::string& command, const std::string& folder) {
  Outcome outcome;
  const ToolRun run = RunProgram(BuiltProgram(program), {command, kArchive}, {}, folder);
  outcome.exitCode = run.exitCode;
  outcome.out = run.out;
  outcome.err = run.err;
  const std::string path = folder + "/" + kArchive;
  struct stat status = {};
  outcome.exists = lstat(path.c_str(), &status) == 0;
  outcome.mode = status.st_mode;
  if (outcome.exists && S_ISREG(status.st_mode)) outcome.bytes = ReadHostFile(path);
  for (const auto& entry : fs::directory_iterator(folder))
    outcome.names.push_back(entry.path().filename().string());
  std::sort(outcome.names.begin(), outcome.names.end());
  return outcome;
}

// What the archive of a case is: bytes in a file, no file, or a folder of that name.
enum class Kind { kFile, kMissing, kFolder };
struct Case {
  std::string what;
  std::vector<uint8_t> bytes;
  Kind kind = Kind::kFile;
};

class StreamedArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    zip_ = FindOnPath("zip");
    if (zip_.empty()) GTEST_SKIP() << "zip is needed on PATH";
    SKIP_UNLESS_BUILT({kReleaseTool, kWholeArchiveTool});
  }
  // An archive that zip makes with the options from generated files of the given sizes.
  std::vector<uint8_t> Zip(const std::vector<size_t>& sizes,
                           const std::vector<std::string>& options) {
    const std::string src = work_.Path("src" + std::to_string(made_++));
    fs::create_directories(src);
    std::vector<std::string> args = options;
    args.insert(args.begin(), "-q");
    args.push_back("OUT.ZIP");
    for (size_t i = 0; i < sizes.size(); ++i) {
      const std::string name = "PART" + std::to_string(i) + ".DAT";
      WriteHostFile(src + "/" + name, ref::Pattern(sizes[i], static_cast<uint32_t>(60 + i)));
      args.push_back(name);
    }
    EXPECT_EQ(RunProgram(zip_, args, {}, src).exitCode, 0);
    return ReadHostFile(src + "/OUT.ZIP");
  }
  // The archive as the tool stamps it.
  std::vector<uint8_t> Stamped(const std::vector<uint8_t>& zip) {
    const std::string path = work_.Path("STAMPED.ZIP");
    WriteHostFile(path, zip);
    EXPECT_EQ(RunReleaseTool({"stamp", path}).exitCode, 0);
    return ReadHostFile(path);
  }

  TempFolder work_;
  std::string zip_;
  int made_ = 0;
};

TEST_F(StreamedArchive, EveryCaseAsWithTheArchiveWhole) {
  const std::vector<uint8_t> small = Zip({20000, 35000}, {"-X"});
  const std::vector<uint8_t> large = Zip({700000, 420000}, {"-0", "-X"});
  const std::vector<uint8_t> stamped = Stamped(small);
  const std::vector<uint8_t> sealed = Stamped(large);
  const auto changed = [](std::vector<uint8_t> bytes, size_t at, uint8_t byte) {
    bytes[at] = byte;
    return bytes;
  };
  // A seal whose first, middle and last fill bytes are the byte given.
  const auto resealed = [&](uint8_t byte) {
    std::vector<uint8_t> bytes = sealed;
    const size_t fill = bytes.size() - kWholeStamp + 10;
    for (const size_t at : {fill, fill + kSealFill / 2, fill + kSealFill - 1}) bytes[at] = byte;
    return bytes;
  };
  // A comment that puts the end of the large archive, once sealed, one byte past a block.
  const size_t commentStart = EndRecordOf(large) + 22;
  const std::string onePastABlock((16384 * 2 + 1 - (commentStart + kWholeStamp) % 16384) % 16384,
                                  'c');
  const std::vector<Case> cases = {
      {"an archive without a comment", small},
      {"one with a comment", WithComment(small, "Velomar 2208, single line.\r\n")},
      {"the longest comment that leaves room", WithComment(small, std::string(8192 - 70, 'c'))},
      {"a comment one byte too long", WithComment(small, std::string(8192 - 69, 'c'))},
      {"stamped", stamped},
      {"stamped, its first byte changed", changed(stamped, 0, stamped[0] ^ 1)},
      {"stamped, a stored value changed", changed(stamped, stamped.size() - 60, 'x')},
      {"stamped, its length field not digits", changed(stamped, stamped.size() - 64, 'Z')},
      {"large, checked whole", large},
      {"large, several blocks and an odd size", Zip({3000001}, {"-0", "-X"})},
      {"large with a comment of its own", WithComment(large, "kept\r\n")},
      {"large, sealed one byte past a block", WithComment(large, onePastABlock)},
      {"sealed", sealed},
      {"sealed, \"_\" in the seal", resealed('_')},
      {"sealed, \"`\" in the seal (a comment then)", resealed('`')},
      {"large, no room for the seal", WithComment(large, std::string(65535 - 848 + 1, 'c'))},
      {"ZIP64", Zip({5000, 7000}, {"-fz", "-X"})},
      {"cut in the middle", std::vector<uint8_t>(small.begin(), small.begin() + 30000)},
      {"cut into its end record", std::vector<uint8_t>(small.begin(), small.end() - 5)},
      {"stamped, cut by one byte", std::vector<uint8_t>(stamped.begin(), stamped.end() - 1)},
      {"a byte after its end record",
       [&] {
         auto bytes = small;
         bytes.push_back(0);
         return bytes;
       }()},
      {"no files, 22 bytes", EmptyZip()},
      {"an empty file", {}},
      {"a text file", std::vector<uint8_t>(100, 'x')},
      {"no file", {}, Kind::kMissing},
      {"a folder", {}, Kind::kFolder},
  };
  // Each copy is checked, stamped, checked, stamped again and checked.
  const char* const steps[] = {"check", "stamp", "check", "stamp", "check"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folders[2] = {work_.Path("whole"), work_.Path("streamed")};
    for (const std::string& folder : folders) {
      fs::remove_all(folder);
      fs::create_directories(folder);
      const std::string path = folder + "/" + kArchive;
      if (c.kind == Kind::kFolder) fs::create_directory(path);
      if (c.kind != Kind::kFile) continue;
      WriteHostFile(path, c.bytes);
      ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    }
    for (const char* step : steps) {
      SCOPED_TRACE(step);
      const Outcome whole = RunOn(kWholeArchiveTool, step, folders[0]);
      const Outcome streamed = RunOn(kReleaseTool, step, folders[1]);
      ASSERT_NE(whole.exitCode, -1) << whole.err;
      EXPECT_EQ(streamed.exitCode, whole.exitCode);
      EXPECT_EQ(streamed.out, whole.out);
      EXPECT_EQ(streamed.err, whole.err);
      EXPECT_EQ(streamed.exists, whole.exists);
      EXPECT_TRUE(streamed.bytes == whole.bytes) << "the archive's bytes";
      EXPECT_EQ(streamed.mode, whole.mode);
      EXPECT_EQ(streamed.names, whole.names);
    }
  }
}

}  // namespace
