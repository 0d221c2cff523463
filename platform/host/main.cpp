// The host program: velomar-install [-- no parameters are accepted]. The release file is the
// program's own file on MS-DOS; on the host the launcher at the start of the release names it in
// VELOMAR_RELEASE, and without it the installer treats its own executable as the release.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include "driver/installer_main.h"
#include "platform/host/host_main.h"
#include "platform/host/terminal/front_end_choice.h"

namespace {

// Started by itself (after cmake --install, say) the installer finds no release in its own file
// and refuses as the release would; below its refusal line it says what it is.
void ExplainRunByItself(int status, void*) {
  if (status == 0) return;
  std::fputs(
      "velomar-install: the Velomar 2208 installer, started by its release file; no parameters.\n"
      "velomar-install: to install, run ./VL2208SL.EXE in the folder of VL2208SL.ZIP "
      "(velomar-install(1)).\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* release = std::getenv("VELOMAR_RELEASE");
  if (release == nullptr || release[0] == '\0') on_exit(ExplainRunByItself, nullptr);
  HostStart(argc, argv, release);
  HostChooseFrontEnd();  // a key script (VELOMAR_KEYS) or the terminal
  InstallerMain();
}
