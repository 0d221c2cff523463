#include "driver/installation_mark.h"

#include "driver/file_services.h"
#include "platform/dos_services.h"

bool InstallationMarkFound() noexcept {
  return DosGetAttributes(kInstallationMarkName) >= 0;
}

void MarkInstallationUnderWay() noexcept {
  const int16_t handle = HandleCreate(kInstallationMarkName);
  if (handle < 0) return;
  (void)HandleCommit(handle);  // a mark lost to a power cut only costs what was guarded before
  (void)HandleClose(handle);   // nothing written
}

void ClearInstallationMark() noexcept {
  (void)DosDelete(kInstallationMarkName);  // where none could be made, there is none to remove
}
