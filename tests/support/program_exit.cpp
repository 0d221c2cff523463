// The test program's guard against a program end that no test asked for: a DosExit outside
// RunToEnd says so and ends the test program with exit code 1. Without it, a core call that
// cancels the installation would end the test program with exit code 0, and CTest would count a
// test cut short as one that passed. A forked child that means to end through the real exit
// calls HostSetProcessExit(nullptr) first.
#include "support/program_exit.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct EndOutsideRunToEnd final : ProcessExit {
  [[noreturn]] void Exit(uint8_t code) noexcept override {
    std::fprintf(stderr, "the program ended (DosExit with code %d) outside RunToEnd in a test\n",
                 code);
    std::fflush(stderr);
    std::_Exit(1);
  }
};
EndOutsideRunToEnd guard;

// Before main: the guard and the process layer's state are constant-initialised, so they are set
// by now.
[[maybe_unused]] const bool guarded = [] {
  HostSetProcessExit(&guard);
  return true;
}();

}  // namespace
