// The one way the tests and the fuzz targets catch the program's end. The installer ends through
// DosExit (platform/dos_services.h), which ends the way the process layer has in place
// (ProcessExit, platform/host/host_process.h): RunToEnd runs a body with its own way in place,
// one that goes back into RunToEnd, and tells whether the body returned or the program ended, and
// with which code. What the program left behind (the screen, the keyboard buffer, the files)
// stays as it was, for the test to look at afterwards.
//
//   ASSERT_TRUE(TestFrontEnd().ScriptKeys("Esc"));
//   EXPECT_EQ(RunToEnd([] { ShowTerms(); }), EndedWith(0));
//   EXPECT_EQ(RowText(0, 0, 31), "Velomar installation cancelled.");
//
// Outside RunToEnd, the test program treats a DosExit as a failure (program_exit.cpp): a
// cancellation ends with exit code 0, which CTest would count as a test that passed. The fuzz
// targets, which do not link that file, keep the real exit there.
#pragma once

#include <setjmp.h>

#include <cstdint>
#include <ostream>

#include "platform/host/host_process.h"

struct ProgramEnd {
  bool returned = true;
  int code = 0;  // the exit code, when the program ended
  bool operator==(const ProgramEnd&) const = default;
};

inline ProgramEnd Returned() {
  return {};
}
inline ProgramEnd EndedWith(int code) {
  return {false, code};
}
// "returned" or "ended with code 200", in the messages of failed checks.
inline void PrintTo(const ProgramEnd& end, std::ostream* out) {
  if (end.returned)
    *out << "returned";
  else
    *out << "ended with code " << end.code;
}

namespace program_exit_detail {

// Back into RunToEnd with the code.
struct Catcher final : ProcessExit {
  jmp_buf jump;
  int code = -1;
  [[noreturn]] void Exit(uint8_t exitCode) noexcept override {
    code = exitCode;
    longjmp(jump, 1);
  }
};
inline Catcher catcher;

}  // namespace program_exit_detail

// Runs body() with DosExit going back here, then puts back the way that was in place before. The
// jump back from DosExit passes over every frame between, without running destructors: the body
// must hold no object with one across the call that may end the program (the core has none), so
// it should only call. Not for a body that itself calls RunToEnd. Kept out of line, so that the
// jump back lands in a frame of its own and the caller's variables keep what the body wrote.
template <typename Body>
[[gnu::noinline]] ProgramEnd RunToEnd(Body&& body) {
  using namespace program_exit_detail;
  ProgramEnd end;
  ProcessExit* const outside = HostSetProcessExit(&catcher);
  if (setjmp(catcher.jump) == 0)
    body();
  else
    end = EndedWith(catcher.code);
  HostSetProcessExit(outside);
  return end;
}
