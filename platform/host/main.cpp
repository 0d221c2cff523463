// The host program: velomar-install [-- no parameters are accepted]. The release file is the
// program's own file on MS-DOS; on the host the launcher at the start of the release names it in
// VELOMAR_RELEASE, and without it the installer treats its own executable as the release.
#include <cstdlib>

#include "driver/installer_main.h"
#include "platform/host/host_main.h"

int main(int argc, char** argv) {
  HostStart(argc, argv, std::getenv("VELOMAR_RELEASE"));
  InstallerMain();
}
