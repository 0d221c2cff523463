// The last lines of scripts/test.sh name each test that was skipped, with its reason
// (scripts/lib/skipped-tests.sh): read here from a real ctest run of a small project made at
// test time, whose tests pass, fail, skip as GoogleTest reports a skip, or end with a skip code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/release_fixture.h"

namespace {

namespace fs = std::filesystem;

// A test that skips as GoogleTest prints it: the file and line, "Skipped", the reason's lines.
const char kGoogleTestSkip[] = R"sh(name=$1; shift
echo "Running main() from ./googletest/src/gtest_main.cc"
echo "[ RUN      ] $name"
echo "/src/tests/some_tests.cpp:12: Skipped"
for line in "$@"; do echo "$line"; done
echo
echo "[  SKIPPED ] $name (0 ms)"
echo "[  PASSED  ] 0 tests."
echo "[  SKIPPED ] 1 test, listed below:"
echo "[  SKIPPED ] $name"
)sh";

// The tests in the order ctest numbers them.
const char kProject[] = R"cmake(cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
set(skip sh ${CMAKE_SOURCE_DIR}/skip.sh)
add_test(NAME Passes COMMAND sh -c "echo fine")
add_test(NAME Floppy/First COMMAND ${skip} Floppy/First "the boot floppy is missing")
add_test(NAME Page COMMAND sh -c "echo; echo 'the page is not built: node is missing'; exit 77")
add_test(NAME Fails COMMAND sh -c "echo 'wrong'; exit 1")
add_test(NAME Quiet COMMAND ${skip} Quiet)
add_test(NAME Floppy/Second COMMAND ${skip} Floppy/Second "the boot floppy is missing")
add_test(NAME Wordy COMMAND ${skip} Wordy "two lines" "of reason")
set_tests_properties(Floppy/First Quiet Floppy/Second Wordy
                     PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
set_tests_properties(Page PROPERTIES SKIP_RETURN_CODE 77)
)cmake";

TEST(SkippedTests, EachReasonWithItsTests) {
  TempFolder work;
  WriteHostText(work.Path("CMakeLists.txt"), kProject);
  WriteHostText(work.Path("skip.sh"), kGoogleTestSkip);
  const std::string cmake = VELOMAR_CMAKE;
  const std::string ctest = (fs::path(cmake).parent_path() / "ctest").string();
  const ToolRun configure = RunProgram(cmake, {"-S", work.path(), "-B", work.Path("build")});
  ASSERT_EQ(configure.exitCode, 0) << configure.err;
  const ToolRun run = RunProgram(ctest, {"--test-dir", work.Path("build")});
  EXPECT_NE(run.exitCode, 0) << "a test fails";
  WriteHostText(work.Path("ctest.log"), run.out + run.err);

  const std::string lib = VELOMAR_SOURCE_DIR "/scripts/lib/skipped-tests.sh";
  const ToolRun report = RunProgram(
      "/bin/bash", {"-c", "source \"$0\" && skipped_tests \"$1\" \"$2\"", lib,
                    work.Path("ctest.log"), work.Path("build/Testing/Temporary/LastTest.log")});
  EXPECT_EQ(report.exitCode, 0) << report.err;
  EXPECT_EQ(report.out,
            "  2 skipped: the boot floppy is missing\n"
            "    Floppy/First\n"
            "    Floppy/Second\n"
            "  1 skipped: the page is not built: node is missing\n"
            "    Page\n"
            "  1 skipped: no reason given\n"
            "    Quiet\n"
            "  1 skipped: two lines; of reason\n"
            "    Wordy\n");
  const ToolRun count = RunProgram(
      "/bin/bash", {"-c", "source \"$0\" && skipped_count \"$1\"", lib, work.Path("ctest.log")});
  EXPECT_EQ(count.out, "5\n");

  // A run that skipped nothing, or whose output is missing, says nothing and counts none.
  WriteHostText(work.Path("none.log"), "100% tests passed, 0 tests failed out of 1\n");
  for (const char* output : {"none.log", "missing.log"}) {
    SCOPED_TRACE(output);
    const ToolRun nothing = RunProgram(
        "/bin/bash", {"-c", "source \"$0\" && skipped_tests \"$1\" && skipped_count \"$1\"", lib,
                      work.Path(output)});
    EXPECT_EQ(nothing.exitCode, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "0\n");
  }
}

}  // namespace
