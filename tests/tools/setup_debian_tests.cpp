// scripts/setup-debian.sh and the package manager's lock, run as the real script with stand-ins
// for dpkg-query (nothing installed), sudo and apt-get first on PATH: apt-get records each call
// and answers as the test plans, as another apt-get holding the lock of the package lists would
// make it answer. Nothing is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/release_fixture.h"

namespace {

namespace fs = std::filesystem;

// apt-get as the stand-in: each call's arguments a line of $APT_LOG; an update fails with the
// line of $APT_UPDATE_ERROR as long as $APT_UPDATE_FAILURES says (counted down in a file beside
// the log).
const char kAptGet[] = R"sh(#!/bin/sh
echo "$*" >>"$APT_LOG"
case " $* " in
  *" update "*)
    left=$(cat "$APT_LOG.failures" 2>/dev/null || echo "$APT_UPDATE_FAILURES")
    if [ "$left" -gt 0 ]; then
      echo $((left - 1)) >"$APT_LOG.failures"
      echo "$APT_UPDATE_ERROR" >&2
      exit 100
    fi ;;
esac
exit 0
)sh";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SetupDebian : public testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = work_.Path("bin");
    fs::create_directories(bin);
    const struct {
      const char* name;
      std::string script;
    } standIns[] = {
        {"apt-get", kAptGet},
        {"dpkg-query", "#!/bin/sh\nexit 1\n"},
        {"sudo", "#!/bin/sh\nexec \"$@\"\n"},
    };
    for (const auto& standIn : standIns) {
      WriteHostText(bin + "/" + standIn.name, standIn.script);
      fs::permissions(bin + "/" + standIn.name, fs::perms::owner_all);
    }
    path_ = "PATH=" + bin + ":/usr/bin:/bin";
  }
  // setup-debian.sh demo, whose packages the stand-in reports missing.
  ToolRun Setup(int updateFailures, const std::string& updateError) {
    return RunProgram(
        VELOMAR_SOURCE_DIR "/scripts/setup-debian.sh", {"demo"},
        {path_, "APT_LOG=" + Log(), "APT_UPDATE_FAILURES=" + std::to_string(updateFailures),
         "APT_UPDATE_ERROR=" + updateError});
  }
  std::string Log() const { return work_.Path("apt.log"); }

  TempFolder work_;
  std::string path_;
};

const char kListsLocked[] =
    "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)";
const char kUpdate[] = "-o DPkg::Lock::Timeout=600 update -qq";

// Every call waits for the dpkg lock; an update that finds the lists locked is tried again.
TEST_F(SetupDebian, WaitsForTheLockOfAnotherAptGet) {
  const ToolRun run = Setup(1, kListsLocked);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> calls = Lines(ReadHostText(Log()));
  ASSERT_EQ(calls.size(), 3u) << ReadHostText(Log());
  EXPECT_EQ(calls[0], kUpdate);
  EXPECT_EQ(calls[1], kUpdate);
  EXPECT_EQ(calls[2].rfind("-o DPkg::Lock::Timeout=600 install -y -qq ", 0), 0u) << calls[2];
  EXPECT_NE(calls[2].find(" build-essential "), std::string::npos) << calls[2];
  EXPECT_EQ(run.err,
            "setup-debian.sh: another apt-get is updating the package lists; waiting for it\n");
}

// Any other failure of the update ends the script at once, with apt-get's own lines and exit
// code.
TEST_F(SetupDebian, OtherUpdateFailuresAreNotWaitedFor) {
  const char kFailed[] = "E: Some index files failed to download.";
  const ToolRun run = Setup(1, kFailed);
  EXPECT_EQ(run.exitCode, 100) << "apt-get's own";
  EXPECT_EQ(Lines(ReadHostText(Log())), std::vector<std::string>{kUpdate});
  EXPECT_EQ(run.err, std::string(kFailed) + "\n");
}

}  // namespace
