#include "screen/directory_prompts.h"

#include "driver/disk_space.h"
#include "driver/installer_state.h"
#include "driver/remembered_dirs.h"
#include "integrity/integrity_test.h"
#include "payload/release_names.h"
#include "platform/crt.h"
#include "platform/dos_services.h"
#include "screen/field_editor.h"
#include "screen/key_code.h"
#include "screen/screen_primitives.h"
#include "screen/text_helpers.h"

namespace {

constexpr uint8_t kFieldRow = 17;
constexpr uint8_t kFieldColumn = 12;
constexpr uint8_t kFieldWidth = 56;
constexpr uint8_t kMessageRow = 21;
constexpr uint8_t kMessageColumn = 5;
constexpr int kMessageWidth = 72;

const char kProbeName[] = "\\TE$T.$$$";

void ShowField(const Text& directory) noexcept {
  PutText(PadOrCut(directory, kFieldWidth), kFieldRow, kFieldColumn, AttrBright);
}

void ShowMessage(const Text& message) noexcept {
  PutText(PadOrCut(message, kMessageWidth), kMessageRow, kMessageColumn, AttrBright);
}

// The quoted path between "ERROR: " and the reason.
Text ErrorMessage(const Text& path, const char* reason) noexcept {
  Text message("ERROR: \"");
  message += path;
  message += '"';
  message += Text(reason);
  return message;
}

// The frame, box, label and explanation shared by both prompts; the caller adds the rest.
void DrawPromptScreen(const char* hint, const char* label) noexcept {
  StandardScreen(InstallationTitle, hint);
  DrawBox(15, 10, 3, 58);
  PutText(label, 15, 11, AttrText);
}

// One edit of the directory field, then the normalised directory written back; the key that
// ended the edit.
KeyCode EditDirectory(Text& directory) noexcept {
  Text field;
  KeyCode key = 0;
  EditField(field, kFieldWidth, kFieldRow, kFieldColumn, AttrBright, key);
  directory = NormaliseDirectory(field);
  ShowField(directory);
  return key;
}

// Makes the directory current: a leading drive letter and colon selects that drive first, and it
// stays selected even when the directory change that follows fails. Failures are not reported.
void ChangeToDirectory(const Text& directory) noexcept {
  if (directory.length >= 2 && directory.At(2) == ':') {
    const uint8_t letter = UpperCase(directory).At(1);
    if (letter >= 'A' && letter <= 'Z') DosSelectDrive(static_cast<uint8_t>(letter - 'A'));
    if (directory.length == 2) return;
  }
  if (directory.Empty()) return;
  (void)DosChangeDir(directory.Asciiz());  // one that cannot be entered leaves the current one
}

// Whether the current directory holds an installation (VL.EXE is there): kUpgrade or
// kFreshInstall, or 0 when the search failed otherwise than by finding nothing (a drive that
// cannot be read), which answers neither: taken for none, it would install afresh over an
// installation.
uint8_t ProbeInstallation() noexcept {
  DosFindRecord installed;
  const int16_t found = DosFindFirst("VL.EXE", kAttrArchive, &installed);
  if (found == 0) return kUpgrade;
  if (found == -kDosNoMoreFiles || found == -kDosFileNotFound || found == -kDosPathNotFound)
    return kFreshInstall;
  return 0;
}

}  // namespace

Text NormaliseDirectory(const Text& field) noexcept {
  Text directory = UpperCase(TrimRight(field));
  if (!directory.Empty() && directory.At(directory.length) == '\\')
    directory.Truncate(directory.length - 1);
  return directory;
}

bool TestDirWritable(const Text& directory) noexcept {
  const Text probe = directory + Text(kProbeName);
  const int16_t handle = DosCreate(probe.Asciiz(), 0);
  if (handle < 0) return false;
  // That it could be made is the answer; closing and removing it again only tidy up.
  (void)DosClose(handle);
  (void)DosDelete(probe.Asciiz());
  return true;
}

void AskReleaseDir() noexcept {
  const Text archiveName = DistributionArchiveName();
  DrawPromptScreen(
      "\x01INTEGRITY TEST: F10\x01-Perform test, \x01"
      "ESC\x01-Skip test",
      "DIRECTORY CONTAINING RELEASE \"ZIP\" FILE");
  static const char* const kExplanation[] = {
      "The integrity test verifies that the release file that you are about",
      "to install is unmodified and in its original form.  This ensures that",
      "the software is distributed exactly as the author intended.  If this",
      "test fails, you may continue with the installation, but it will not",
      "certified as an official release and we ask that you not distribute",
  };
  uint8_t row = 6;
  for (const char* line : kExplanation) PutText(line, row++, 5, AttrText);
  Text lastLine = archiveName;
  lastLine += Text(" further.");
  PutText(lastLine, row, 5, AttrText);

  DosFindRecord archive;
  Text path;
  KeyCode key;
  ShowField(Installer.ReleaseDir);
  do {
    key = EditDirectory(Installer.ReleaseDir);
    if (key == kKeyF10) {
      path = Installer.ReleaseDir;
      path += '\\';
      path += archiveName;
      if (DosFindFirst(path.Asciiz(), kAttrArchive, &archive) == 0) {
        ShowMessage(Text());
      } else {
        ShowMessage(ErrorMessage(path, " not found!"));
        key = 0;
      }
    }
  } while (key != kKeyEsc && key != kKeyF10);
  if (key == kKeyF10) IntegrityTest(Text(archive.name), archive.size);
  CrtClearScreen();
  CursorOff();
}

uint8_t AskInstallDir() noexcept {
  DrawPromptScreen(
      "\x01INSTALLATION: F10\x01-Continue, \x01"
      "ESC\x01-Cancel",
      "DIRECTORY TO INSTALL VELOMAR");
  FlushKeyboard();
  PutText("Velomar will be installed in the specified directory.", 6, 5, AttrText);

  // Each F10 starts from here: VELOMAR.INS goes into this directory and relative paths resolve
  // from it, also after an F10 that failed in another directory or on another drive.
  const uint8_t startDrive = DosCurrentDrive();
  char startDir[65];
  startDir[0] = '\\';
  (void)DosCurrentDir(0, startDir + 1);  // empty after an error: the drive's root
  KeyCode key;
  uint8_t kind = kFreshInstall;
  ShowField(Installer.InstallDir);
  do {
    key = EditDirectory(Installer.InstallDir);
    if (key == kKeyF10) {
      if (!TestDirWritable(Installer.InstallDir)) {
        (void)DosMakeDir(Installer.InstallDir.Asciiz());  // the probe below tells
        if (TestDirWritable(Installer.InstallDir)) {
          ShowMessage(Text());
        } else {
          ShowMessage(ErrorMessage(Installer.InstallDir, " cannot be created"));
          key = 0;
        }
      }
      // Every F10 remembers the directories, enters the directory and checks the room there,
      // also one whose directory could not be created. A drive that reports no free space at
      // all (one not ready, such as an empty diskette drive) is no shortage, though, when its
      // directory could not be made: the prompt goes on, so that another one can be typed.
      SaveRememberedDirs();
      ChangeToDirectory(Installer.InstallDir);
      RecountSpaceCredit();
      if (!HasRoomFor() && !(key == 0 && DosFreeSpace(0) < 0)) {
        CrtClearScreen();
        CursorOn();
        RefuseForSpace();
      }
      if (key == kKeyF10) {
        kind = ProbeInstallation();
        if (kind == 0) {
          ShowMessage(ErrorMessage(Installer.InstallDir, " cannot be read"));
          key = 0;
        }
      }
      if (key == 0) {
        DosSelectDrive(startDrive);
        (void)DosChangeDir(startDir);  // where it started, unless that has gone meanwhile
      }
    }
  } while (key != kKeyEsc && key != kKeyF10);
  if (key == kKeyEsc) CancelInstall();
  return kind;
}
