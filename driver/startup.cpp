#include "driver/startup.h"

#include "driver/disk_space.h"
#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "driver/remembered_dirs.h"
#include "payload/release_check.h"
#include "payload/release_layout.h"
#include "platform/bios.h"
#include "platform/crt.h"
#include "platform/dos_services.h"
#include "platform/far_blocks.h"
#include "platform/video.h"

namespace {

[[noreturn]] void Refuse(const char* line) noexcept {
  CrtWriteLn(line);
  DosExit(kRefusalExitCode);
}

// The current directory of the current drive as a full path with its drive letter ("C:\INSTALL",
// "C:\" at the root).
Text CurrentDirectory() noexcept {
  char path[64];
  (void)DosCurrentDir(0, path);  // empty after an error: the drive's root
  Text result;
  result += static_cast<char>('A' + DosCurrentDrive());
  result += ":\\";
  result += Text(path);
  return result;
}

bool HasParameters() noexcept {
  char tail[128];
  DosCommandLine(tail);
  for (const char* c = tail; *c != '\0'; ++c)
    if (static_cast<uint8_t>(*c) > 0x20) return true;
  return false;
}

}  // namespace

void DetectDisplay() noexcept {
  Installer.MonoDisplay = (BiosEquipmentWord() & 0x30) == 0x30;
  VideoSelectSegment(Installer.MonoDisplay);
}

void RefuseForMemory() noexcept {
  Refuse("Insufficient memory");
}

void StartUp() noexcept {
  CrtInit();
  // The buffer first, so that the HeaderBlock, given back once the release is validated, leaves
  // no hole below it.
  if (!AllocateTransferBuffer() || !AllocateHeaderBlock()) RefuseForMemory();
  Installer.ReleaseDir = CurrentDirectory();
  Installer.InstallDir = Text();
  LoadRememberedDirs();
  if (HasParameters()) Refuse("No parameters are applicable");
  DetectDisplay();

  // The release is only ever read, so it is opened for reading: a release on a read-only medium
  // installs as well.
  char programPath[128];
  DosProgramPath(programPath);
  Installer.ReleaseHandle = programPath[0] != '\0' ? HandleOpenForReading(programPath)
                                                   : -static_cast<int16_t>(kDosFileNotFound);
  RecountSpaceCredit();

  // The real length is the size in the file's directory entry; a hidden or system release file
  // has no entry that this search returns.
  DosFindRecord entry;
  const bool entryFound =
      programPath[0] != '\0' && DosFindFirst(programPath, kAttrArchive, &entry) == 0;

  if (Installer.ReleaseHandle < 0) Refuse("Unable to open release file");
  if (HandleRead(Installer.ReleaseHandle, kHeaderAreaLength, HeaderBlock() + 1) !=
      kHeaderAreaLength)
    Refuse("Release file empty");
  UnscrambleTrailer();
  Installer.TotalLength = TrailerTotalLength();
  if (!entryFound || CheckRelease(entry.size, Installer.TotalLength, TrailerEntries()).fault !=
                         ReleaseFault::kNone)
    Refuse("Release file invalid");
  FreeHeaderBlock();
  if (!HasRoomFor()) RefuseForSpace();
  Installer.BytesToExtract = Installer.TotalLength - EntryOffset(1);
}
