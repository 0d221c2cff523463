// The programs of this build that tests run, by their paths below the build directory
// (VELOMAR_BINARY_DIR); a test that needs one skips while it is not built.
//
//   TEST(Scenarios, ...) {
//     SKIP_UNLESS_BUILT();                   // the installer and the release tool
//     SKIP_UNLESS_BUILT({kTerminalProbe});   // or the programs named
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

inline constexpr char kInstallerProgram[] = "velomar-install";
inline constexpr char kReleaseTool[] = "tools/velomar-release";
inline constexpr char kTerminalProbe[] = "tools/terminal_probe";
inline constexpr char kSampleTool[] = "tools/velomar-sample";

// The program's host path in the build directory.
std::string BuiltProgram(const std::string& program);
// The first of the programs that is not built; empty when all are.
std::string FirstMissingProgram(std::initializer_list<const char*> programs = {kInstallerProgram,
                                                                               kReleaseTool});

#define SKIP_UNLESS_BUILT(...)                                                          \
  do {                                                                                  \
    const std::string missing_program_ = FirstMissingProgram(__VA_ARGS__);              \
    if (!missing_program_.empty()) GTEST_SKIP() << missing_program_ << " is not built"; \
  } while (false)
