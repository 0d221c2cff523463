// Start-up as a process: the real release (launcher + installer) run in a temporary folder mapped
// as drive C:, with standard output captured. Refusals print their one line and end with 200.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/built_programs.h"
#include "support/release_fixture.h"

namespace {

const std::string kBin = VELOMAR_BINARY_DIR;

struct ReleaseRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the release file at release (through its own launcher) with args, in folder, drive C:
// being folder. An empty key script answers every key with Esc, so a run that passes start-up
// ends as a cancellation on the first screens. extraEnv adds variables.
ReleaseRun RunRelease(const std::string& folder, const std::string& release,
                      const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv = {}) {
  const std::string keys = folder + "/keys.txt";
  std::ofstream(keys).close();
  std::vector<std::string> env = {"VELOMAR_DRIVE_C=" + folder, "VELOMAR_KEYS=" + keys,
                                  "PATH=" + kBin + ":" + std::string(std::getenv("PATH"))};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  const ToolRun run = RunProgram(release, args, env, folder);
  return {run.exitCode, run.out, run.err};
}

class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_BUILT({kInstallerProgram});
    release_ = BuildTestRelease(work_.path());
    ASSERT_FALSE(release_.empty());
  }
  TempFolder work_;
  std::string release_;
};

const char kCancelled[] = "Velomar installation cancelled.";

TEST_F(StartUp, AnyParameterIsRefusedBlanksAreNot) {
  std::vector<std::string> emptyThenX(150, "");
  emptyThenX.push_back("X");
  const struct {
    std::vector<std::string> args;
    bool refused;
  } cases[] = {
      {{"X"}, true},
      {{"/?"}, true},
      {{" ", "  "}, false},
      {{}, false},
      // However many blanks come first, in one argument or as empty ones.
      {{std::string(200, ' ') + "X"}, true},
      {{std::string(130, ' '), "\t\tX"}, true},
      {emptyThenX, true},
      {{std::string(300, ' ')}, false},
  };
  for (const auto& c : cases) {
    const ReleaseRun run = RunRelease(work_.path(), release_, c.args);
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 200);
      EXPECT_EQ(run.out, "No parameters are applicable\n");
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.out;
      EXPECT_NE(run.out.find(kCancelled), std::string::npos) << run.out;
    }
  }
}

TEST_F(StartUp, DamagedReleasesAreRefused) {
  namespace fs = std::filesystem;
  const std::vector<uint8_t> whole = ReadHostFile(release_);
  ASSERT_EQ(whole.size(), static_cast<size_t>(kRelease2208Length));
  auto writeCopy = [&](const std::string& name, size_t length) {
    const std::string path = work_.path() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(length));
    fs::permissions(path, fs::perms::owner_all);
    return path;
  };
  // The executable part alone is the start of the release up to its zero fill.
  size_t executableLength = 46000;
  while (executableLength > 0 && whole[executableLength - 1] == 0) --executableLength;

  const struct {
    const char* name;
    size_t length;
    const char* line;
  } cases[] = {
      {"ALONE.EXE", executableLength, "Release file empty"},
      {"HEADER.EXE", 46423, "Release file empty"},
      {"CUT.EXE", whole.size() - 1, "Release file invalid"},
  };
  for (const auto& c : cases) {
    const ReleaseRun run = RunRelease(work_.path(), writeCopy(c.name, c.length), {});
    EXPECT_EQ(run.exitCode, 200) << c.name;
    EXPECT_EQ(run.out, std::string(c.line) + "\n") << c.name;
  }
}

TEST_F(StartUp, HiddenOrSystemReleaseHasNoDirectoryEntry) {
  for (const char* attribute : {"0x22", "0x24"}) {
    if (setxattr(release_.c_str(), "user.DOSATTRIB", attribute, 5, 0) != 0)
      GTEST_SKIP() << "this file system keeps no user extended attributes";
    const ReleaseRun run = RunRelease(work_.path(), release_, {});
    EXPECT_EQ(run.exitCode, 200) << attribute;
    EXPECT_EQ(run.out, "Release file invalid\n") << attribute;
  }
}

TEST_F(StartUp, FreeSpaceRuleWithTheWorkedNumbers) {
  // Release 2208 needs 2,184,980 + 65,536 = 2,250,516 bytes.
  const struct {
    const char* free;
    const char* line;  // nullptr: start-up goes on
  } cases[] = {
      {"1000000", "Insufficient disk space, an additional 1221k is required.\n"},
      {"2250515", "Insufficient disk space, an additional 0k is required.\n"},
      {"2250516", nullptr},
  };
  for (const auto& c : cases) {
    const ReleaseRun run =
        RunRelease(work_.path(), release_, {}, {std::string("VELOMAR_FREE_C=") + c.free});
    if (c.line != nullptr) {
      EXPECT_EQ(run.exitCode, 200) << c.free;
      EXPECT_EQ(run.out, c.line) << c.free;
    } else {
      EXPECT_EQ(run.exitCode, 0) << c.free << run.out;
      EXPECT_NE(run.out.find(kCancelled), std::string::npos) << run.out;
    }
  }
}

// A limit that cannot be read is refused at start-up, before any screen, in one line naming the
// variable and its value; one of any drive's, mapped or not. Digits of any length are a number.
TEST_F(StartUp, FreeSpaceSettingThatCannotBeReadIsRefused) {
  const struct {
    const char* setting;
    bool refused;
  } cases[] = {
      {"VELOMAR_FREE_C=abc", true},         {"VELOMAR_FREE_C=-1", true},
      {"VELOMAR_FREE_C=2 MB", true},        {"VELOMAR_FREE_C=1e9", true},
      {"VELOMAR_FREE_Q=x", true},           {"VELOMAR_FREE_C=", false},
      {"VELOMAR_FREE_C=0002250516", false}, {"VELOMAR_FREE_C=99999999999999999999999", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    const ReleaseRun run = RunRelease(work_.path(), release_, {}, {c.setting});
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 200);
      EXPECT_EQ(run.out, "") << "shown before the refusal";
      EXPECT_EQ(run.err, std::string("velomar-install: ") + c.setting +
                             " is not a number of bytes (digits only, as in 1000000)\n");
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
      EXPECT_NE(run.out.find(kCancelled), std::string::npos) << run.out;
    }
  }
}

TEST_F(StartUp, SpaceCreditOfReplacedFilesCounts) {
  // 1,000,000 free plus an old VL.EXE of 1,250,516 bytes is exactly enough.
  std::ofstream(work_.path() + "/VL.EXE", std::ios::binary) << std::string(1250516, 'x');
  const ReleaseRun run = RunRelease(work_.path(), release_, {}, {"VELOMAR_FREE_C=1000000"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
}

TEST_F(StartUp, EntryOutsideTheFileIsRefusedBeforeAnythingIsTouched) {
  // Entry 20's size grows by one: it now ends past TotalLength. The trailer keys lie in the zero
  // fill, so the stored trailer is the plain one.
  std::vector<uint8_t> bytes = ReadHostFile(release_);
  const size_t sizeField = 46264 + 4 * 19;
  bytes[sizeField] += 1;
  std::ofstream(release_, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::ofstream(work_.path() + "/VL.EXE") << "old";
  const ReleaseRun run = RunRelease(work_.path(), release_, {});
  EXPECT_EQ(run.exitCode, 200);
  EXPECT_EQ(run.out, "Release file invalid\n");
  EXPECT_TRUE(std::filesystem::exists(work_.path() + "/VL.EXE"));
}

TEST_F(StartUp, ReadOnlyReleaseInstalls) {
  std::filesystem::permissions(
      release_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const ReleaseRun run = RunRelease(work_.path(), release_, {});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_NE(run.out.find(kCancelled), std::string::npos) << run.out;
}

}  // namespace
