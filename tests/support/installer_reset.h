// The one reset of everything the core and the host keep between calls, for tests that run the
// core in the test program: as the installer finds it when it starts.
#pragma once

// Every file handle closed; no drive mapped (so no current directory); no command tail or program
// path; the screen, keyboard and BIOS as HostResetScreen leaves them (blank cells, empty keyboard
// buffer, no screen records) and the test program's front end in use (support/test_front_end.h:
// no key script, no bells) on a colour display, whatever NO_COLOR says; the installer's state
// (Installer), the crt unit's (Crt) and the install kind as they are before start-up. CrtInit is
// not called: a test that needs the crt unit started calls it, as the program does first. TempDrive
// calls this before it maps its folder.
void ResetInstallerForTest();
