#include "driver/installation_sequence.h"

#include "driver/disk_space.h"
#include "driver/file_services.h"
#include "driver/installation_mark.h"
#include "driver/installer_state.h"
#include "driver/remembered_dirs.h"
#include "driver/startup.h"
#include "payload/extraction.h"
#include "payload/release_layout.h"
#include "platform/crt.h"
#include "platform/dos_services.h"
#include "platform/far_blocks.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "screen/directory_prompts.h"
#include "screen/screen_primitives.h"
#include "screen/terms_screen.h"
#include "screen/title_screen.h"
#include "upgrade/file_removal.h"
#include "upgrade/progress_screen.h"

namespace {

bool IsUpgrade() noexcept {
  return InstallKind() > kFreshInstall;
}

bool Exists(const char* name) noexcept {
  DosFindRecord found;
  return DosFindFirst(name, kAttrArchive, &found) == 0;
}

// The bottom edge of the large frame moves up from line 24 to line 20; the gauge stays.
void ShrinkProgressScreen() noexcept {
  CrtGotoXYAbs(1, 19);
  for (int i = 0; i < 4; ++i) CrtDelLine();
}

void FinishFreshInstall() noexcept {
  CrtGotoXYAbs(1, 23);
  CursorOff();
  // The command interpreter reads these as typed input once the installer has ended; a break key
  // typed during extraction would make it throw them away.
  KeyboardDropBreakKeys();
  CrtStuffKeyboard("VL\r");
}

void FinishUpgrade() noexcept {
  CrtGotoXYAbs(1, 22);
  CrtWrite("Upgrade to 2208 is complete.  Type \"");
  Crt.textAttr = CrtMapColor(14);
  CrtWrite("VL");
  Crt.textAttr = CrtMapColor(15);
  CrtWriteLn("\" to run Velomar.");
  CursorOn();
}

// An installation whose files did not all come out whole is never reported as complete: the
// user is told which files are damaged, nothing is typed for the command interpreter, and the
// exit code is the one of a refusal.
[[noreturn]] void FinishIncomplete(EntrySet failed) noexcept {
  CrtGotoXYAbs(1, 21);
  Crt.textAttr = CrtMapColor(15);
  CrtWriteLn("ERROR: the installation is NOT complete.  These files could not be written:");
  bool first = true;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    if ((failed & (EntrySet{1} << (entry - 1))) == 0) continue;
    const Text name(BuiltInFileName(entry));
    // A name that would run past the right edge starts a new line, so that none reads broken.
    if (!first) {
      if (Crt.cursorX + 2 + name.length - 1 > kScreenColumns)
        CrtWriteLn(Text());
      else
        CrtWrite("  ");
    }
    CrtWrite(name);
    first = false;
  }
  CrtWriteLn(Text());
  CursorOn();
  DosExit(kRefusalExitCode);
}

}  // namespace

void ApplyNodelistRule() noexcept {
  if (!Exists("NODELIST.AUT")) return;
  if (Exists("VLNL.AUT")) {
    CrtWriteLn("--- NOTE: NODELIST.AUT should be deleted");
    return;
  }
  CrtWriteLn("--- NOTE: NODELIST.AUT renamed to VLNL.AUT");
  // A rename that fails leaves the old name, which the next installation notes again.
  (void)DosRename("NODELIST.AUT", "VLNL.AUT");
}

void RunInstallation() noexcept {
  ShowTitleScreen();
  ShowTerms();
  AskReleaseDir();
  SetInstallKind(AskInstallDir());
  // The programs that the progress screen runs on an upgrade get the buffer's memory as well.
  FreeTransferBuffer();
  ShowProgressScreen();
  if (!AllocateTransferBuffer()) RefuseForMemory();
  // The backup just written may have used up the room.
  if (IsUpgrade() && !HasRoomFor()) RefuseForSpace();
  // From here on files are removed and written: a run cut short leaves its mark for the next.
  MarkInstallationUnderWay();
  if (IsUpgrade()) RemoveReplacedFiles();
  // Later console text starts at column 1 of line 2.
  CrtWriteLn(Text());
  const EntrySet failed = ExtractAll();
  ApplyNodelistRule();
  // Closed before the stale files go: one of them may be this very release file.
  (void)HandleClose(Installer.ReleaseHandle);  // only read: nothing to lose
  // After a failed extraction the release file stays, so that the installation can be repeated.
  if (failed == 0) RemoveStaleFiles();
  SaveRememberedDirs();
  ClearInstallationMark();
  // What the final screen calls installed is on the disk when it says so.
  DosResetDisk();
  ShrinkProgressScreen();
  if (failed != 0) FinishIncomplete(failed);
  if (IsUpgrade()) {
    FinishUpgrade();
  } else {
    FinishFreshInstall();
  }
  DosExit(0);
}
