/*
 * Returns the host layer, the test front end and the installer's globals to their starting state,
 * closing files before the drives are unmapped.
 */
#include "support/installer_reset.h"

#include "driver/installer_state.h"
#include "payload/release_layout.h"
#include "platform/crt.h"
#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "support/test_front_end.h"

void ResetInstallerForTest() {
  HostCloseAllFiles();
  HostResetDrives();
  HostResetProcess();
  ResetScreenForTest();
  TestFrontEnd().SetMonochrome(false);
  Installer = InstallerState{};
  Crt = CrtState{};
  SetInstallKind(0);
}
