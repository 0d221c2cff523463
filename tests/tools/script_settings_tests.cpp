// The numeric settings that the scripts and the page's server read from the environment
// (scripts/lib/settings.sh, web/serve.js), run as the real scripts: a value that cannot be read
// is refused in one line naming the variable and the value, exit code 2, before the script does
// anything. Stand-ins for what the scripts would run next (cmake, apt-get, npm) come first on
// PATH and fail with exit code 99, so that a value let through shows at once, and nothing is
// built or installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dos_machine/host_programs.h"
#include "support/release_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kStandInExit[] = "99";

class ScriptSettings : public testing::Test {
 protected:
  void SetUp() override {
    const std::string bin = work_.Path("bin");
    fs::create_directories(bin);
    for (const char* program : {"cmake", "apt-get", "dpkg-query", "npm", "sudo"}) {
      WriteHostText(bin + "/" + program,
                    std::string("#!/bin/sh\necho \"$0 was run\" >&2\nexit ") + kStandInExit + "\n");
      fs::permissions(bin + "/" + program, fs::perms::owner_all);
    }
    path_ = "PATH=" + bin + ":/usr/bin:/bin";
  }
  ToolRun Script(const std::string& script, const std::string& setting) {
    return RunProgram(VELOMAR_SOURCE_DIR "/scripts/" + script, {}, {path_, setting});
  }
  TempFolder work_;
  std::string path_;
};

TEST_F(ScriptSettings, RefusedBeforeAnythingIsDone) {
  const struct {
    const char* script;
    const char* setting;
    const char* range;
  } cases[] = {
      {"fuzz.sh", "FUZZ_RUNS=abc", "of at least 1"},
      {"fuzz.sh", "FUZZ_RUNS=0", "of at least 1"},
      {"fuzz.sh", "FUZZ_SECONDS=2m", "of at least 1"},
      {"fuzz.sh", "FUZZ_SECONDS=-1", "of at least 1"},
      {"fuzz.sh", "FUZZ_JOBS= 4", "of at least 1"},
      {"fuzz.sh", "FUZZ_JOBS=99999999999999999999", "of at least 1"},
      {"power-cut-figures.sh", "POWER_CUTS=1e3", "of at least 2"},
      {"power-cut-figures.sh", "POWER_CUTS=1", "of at least 2"},
      {"power-cut-figures.sh", "POWER_CUT_JOBS=all", "of at least 1"},
      {"web-demo.sh", "VELOMAR_WEB_PORT=abc", "from 1 to 65535"},
      {"web-demo.sh", "VELOMAR_WEB_PORT=65536", "from 1 to 65535"},
      {"web-demo.sh", "VELOMAR_WEB_PORT=0", "from 1 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.setting);
    const ToolRun run = Script(c.script, c.setting);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, std::string(c.script) + ": " + c.setting + " is not a whole number " +
                           c.range + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// A value that can be read, or none, lets the script go on to its next step (here a stand-in).
TEST_F(ScriptSettings, ReadableValuesGoOn) {
  const struct {
    const char* script;
    const char* setting;
  } cases[] = {
      {"fuzz.sh", "FUZZ_RUNS=5"},
      {"fuzz.sh", "FUZZ_SECONDS=010"},
      {"fuzz.sh", "FUZZ_JOBS="},
      {"power-cut-figures.sh", "POWER_CUTS=2"},
      {"web-demo.sh", "VELOMAR_WEB_PORT=65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.setting);
    const ToolRun run = Script(c.script, c.setting);
    EXPECT_EQ(run.exitCode, 99) << run.err;
    EXPECT_NE(run.err.find(" was run\n"), std::string::npos) << run.err;
  }
}

// What setting_number makes of a value: the number in decimal (leading zeros are no octal), the
// default for none; a script of the test's own reads it.
TEST(ScriptSettingNumber, ValueDefaultAndRange) {
  TempFolder work;
  const std::string script = work.Path("try.sh");
  WriteHostText(script, std::string("#!/usr/bin/env bash\nset -euo pipefail\nsource ") +
                            VELOMAR_SOURCE_DIR
                            "/scripts/lib/settings.sh\n"
                            "setting_number n TRY_SETTING 42 3 100\necho \"$n\"\n");
  fs::permissions(script, fs::perms::owner_all);
  const struct {
    const char* value;  // nullptr: unset
    const char* read;   // nullptr: refused
  } cases[] = {
      {nullptr, "42\n"}, {"", "42\n"},     {"7", "7\n"},   {"010", "10\n"},   {"0009", "9\n"},
      {"100", "100\n"},  {"101", nullptr}, {"2", nullptr}, {"0x10", nullptr}, {"+5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    std::vector<std::string> env;
    if (c.value != nullptr) env.push_back(std::string("TRY_SETTING=") + c.value);
    const ToolRun run = RunProgram(script, {}, env);
    if (c.read != nullptr) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out, c.read);
    } else {
      EXPECT_EQ(run.exitCode, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, std::string("try.sh: TRY_SETTING=") + c.value +
                             " is not a whole number from 3 to 100\n");
    }
  }
}

// The page's server takes its port from PORT or VELOMAR_WEB_PORT; one that cannot be read is
// refused before it listens. (Only values that make even a server which reads them wrongly end
// are tried: none of them names a port it could listen on.)
TEST(PageServerPort, RefusedInOneLine) {
  const std::string node = FindOnPath("node");
  if (node.empty()) GTEST_SKIP() << "node is needed on PATH";
  TempFolder page;
  WriteHostText(page.Path("index.html"), "<!doctype html>\n");
  const struct {
    const char* argument;  // PORT, or nullptr
    const char* setting;   // VELOMAR_WEB_PORT, or nullptr
    const char* line;
  } cases[] = {
      {nullptr, "abc", "VELOMAR_WEB_PORT=abc is not a whole number from 1 to 65535"},
      {nullptr, "70000", "VELOMAR_WEB_PORT=70000 is not a whole number from 1 to 65535"},
      {nullptr, "-1", "VELOMAR_WEB_PORT=-1 is not a whole number from 1 to 65535"},
      {nullptr, "12.5", "VELOMAR_WEB_PORT=12.5 is not a whole number from 1 to 65535"},
      {"x1", nullptr, "PORT x1 is not a whole number from 0 to 65535"},
      {"x1", "8208", "PORT x1 is not a whole number from 0 to 65535"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.argument ? c.argument : "-") + " " + (c.setting ? c.setting : "-"));
    std::vector<std::string> args = {VELOMAR_SOURCE_DIR "/web/serve.js", page.path()};
    if (c.argument != nullptr) args.push_back(c.argument);
    const ToolRun run =
        RunProgram(node, args, {std::string("VELOMAR_WEB_PORT=") + (c.setting ? c.setting : "")});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err, std::string("serve.js: ") + c.line + "\n");
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
