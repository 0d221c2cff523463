#include "upgrade/progress_screen.h"

#include "driver/installation_mark.h"
#include "driver/installer_state.h"
#include "payload/release_layout.h"
#include "payload/release_names.h"
#include "platform/dos_services.h"
#include "screen/screen_primitives.h"
#include "upgrade/loadable_program.h"

namespace {

constexpr uint8_t kLineRow = 5;
constexpr uint8_t kLineColumn = 5;

// Where the earlier backup archive waits while the archiver runs.
const char kSetAsideName[] = "OLD-CFG.$$$";

// Runs the command shell that COMSPEC names with a "/c" command tail. Nothing about the run is
// looked at afterwards: a missing shell or a failing command leaves the installation going.
void RunThroughShell(const Text& commandTail) noexcept {
  (void)DosExecShell(commandTail.Asciiz());
}

// The installed product writes its own configuration out; the old VL.EXE must still be there.
// One that MS-DOS could not load whole is not run: the export then does nothing, as when there
// is no VL at all.
void ExportConfiguration() noexcept {
  if (IsLoadableProgram(kInstalledProgramName)) RunThroughShell("/c VL EXPORT VELOMAR.AUT >NUL");
}

}  // namespace

void BackupConfiguration(const Text& archiveName, const Text& fileList) noexcept {
  // The archive only ever holds what this upgrade archived, so the earlier one is moved out of
  // the archiver's way; it is the user's only copy of the earlier configuration until the
  // archiver has made a new one, and goes back in its place when none was made. One set aside
  // by a run that never came back is older than the archive there now.
  const char* archive = archiveName.Asciiz();
  if (DosGetAttributes(archive) >= 0) {
    (void)DosDelete(kSetAsideName);  // often there is none
    // Should the move fail, the archiver updates the earlier archive where it stands.
    (void)DosRename(archive, kSetAsideName);
  }
  Text commandTail("/c PKZIP ");
  commandTail += archiveName;
  commandTail += ' ';
  commandTail += fileList;
  commandTail += Text(" >NUL");
  RunThroughShell(commandTail);
  // The earlier archive goes now that a new one stands, or back into its place. Neither can do
  // harm by failing: one left set aside goes at the next backup, and without one there is
  // nothing to put back.
  if (DosGetAttributes(archive) >= 0) {
    (void)DosDelete(kSetAsideName);
  } else {
    (void)DosRename(kSetAsideName, archive);
  }
  // The archive that the archiver made, and the earlier one gone, are on the disk before the
  // old program files go.
  DosResetDisk();
}

void ShowProgressScreen() noexcept {
  StandardScreen(InstallationTitle,
                 "\x01"
                 "INSTALLATION: "
                 "\x01"
                 "Please wait!");
  if (InstallKind() != kFreshInstall) {
    PutText("Your current configuration is being exported.", kLineRow, kLineColumn, AttrText);
    // After a run cut short past its backup, the backup holds the old program's export already.
    if (!InstallationMarkFound()) {
      ExportConfiguration();
      CursorOff();
      BackupConfiguration("OLD-CFG.ZIP", "*.AUT *.DSI");
    }
    CursorOff();
    // 47 characters: covers the 45 of the export line.
    PutText("The software is being upgraded to version 2208.", kLineRow, kLineColumn, AttrText);
  } else {
    PutText("The software is being installed.", kLineRow, kLineColumn, AttrText);
  }
  ProgressGauge("INSTALLATION PROGRESS");
}
