#include "upgrade/file_removal.h"

#include "payload/release_names.h"
#include "platform/dos_services.h"
#include "screen/text_helpers.h"

namespace {

// Ordinary, read-only and archive files; hidden and system files and directories are never found.
constexpr uint8_t kRemovableFiles = kAttrReadOnly | kAttrArchive;  // 33

// A plain delete leaves a read-only file in place. A file that is not there is what is wanted.
void DeleteFile(const char* name) noexcept {
  (void)DosDelete(name);
}

// The old program files go before extraction. VL.EXE, the program the export just ran and the
// mark of an installation, goes last: a run cut short before it still finds an upgrade to finish.
const char* const kReplacedFiles[] = {
    "VLMAILER.EXE", "VLMAILER.OVR", "VLEDIT.EXE", "VLEDIT.OVR", "VLUTIL.EXE",
};
const char* const kReplacedGroups[] = {
    "VL00*.1*", "VL01*.1*", "VL02*.1*", "VL03*.1*", "VL04*.1*", "VL05*.1*", "DATA\\*.VL?",
};

// What the product no longer uses; the first is the release program itself.
const char* const kStaleFiles[] = {
    "VL2208SL.EXE", "DATABASE.DAT", "DATABASE.IX",  "VLNODEL.DAT",  "VLNODEL.IX",
    "VLQUEUE.DAT",  "VLQUEUE.IX",   "ORDER-VL.USA", "ORDER-VL.EUR", "ORDER-VL.AUS",
};

}  // namespace

void RemoveMatching(const Text& pattern) noexcept {
  // The search gives bare names; the pattern's directory names them.
  const Text prefix = DirectoryPart(pattern);
  DosFindRecord found;
  int16_t result = DosFindFirst(pattern.Asciiz(), kRemovableFiles, &found);
  while (result == 0) {
    const Text name = prefix + Text(found.name);
    // A file that cannot be made writable, or deleted, stays; the search goes on.
    if ((found.attribute & kAttrReadOnly) != 0) (void)DosSetAttributes(name.Asciiz(), 0);
    (void)DosDelete(name.Asciiz());
    // The search state lives in the record, so the delete does not disturb it.
    result = DosFindNext(&found);
  }
}

void RemoveReplacedFiles() noexcept {
  for (const char* name : kReplacedFiles) DeleteFile(name);
  for (const char* pattern : kReplacedGroups) RemoveMatching(pattern);
  DeleteFile(kInstalledProgramName);
  // On the disk before extraction reuses the room: a directory entry left in MS-DOS's buffers
  // would still name clusters that new files then hold.
  DosResetDisk();
}

void RemoveStaleFiles() noexcept {
  for (const char* name : kStaleFiles) DeleteFile(name);
}
