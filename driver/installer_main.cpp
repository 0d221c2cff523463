/*
 * Installation begins only after StartUp has validated the release; a refusal exits there.
 */
#include "driver/installer_main.h"

#include "driver/installation_sequence.h"
#include "driver/startup.h"

void InstallerMain() noexcept {
  StartUp();
  RunInstallation();
}
