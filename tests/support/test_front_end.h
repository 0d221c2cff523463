// The front end of the test program's in-process runs
// (platform/host/terminal/in_process_front_end.h): keys from a key script, bells counted, the
// display kind as the test sets it, nothing shown. ResetInstallerForTest puts it in place as a new
// one; a test that puts another in place (a pty's, support/pty_terminal.h) puts this one back
// afterwards.
//
//   ASSERT_TRUE(TestFrontEnd().ScriptKeys("Esc"));
//   EXPECT_EQ(TestFrontEnd().Bells(), 0);
#pragma once

#include "platform/host/terminal/in_process_front_end.h"

InProcessFrontEnd& TestFrontEnd();

// The screen, BIOS and keyboard as HostResetScreen leaves them, and this front end as a new one
// and in use.
void ResetScreenForTest();
