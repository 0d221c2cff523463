#include "integrity/integrity_test.h"

#include "driver/file_services.h"
#include "driver/installer_state.h"
#include "integrity/check_record.h"
#include "integrity/checksum_stream.h"
#include "payload/release_names.h"
#include "platform/crt.h"
#include "screen/key_code.h"
#include "screen/screen_primitives.h"

namespace {

const char kTestHint[] = "\x01INTEGRITY TEST: \x01Please wait!";
const char kFailureHint[] =
    "\x01RELEASE FILE CORRUPT: F10\x01-Install anyway, \x01"
    "ESC\x01-Cancel";
const char kGaugeTitle[] = "INTEGRITY TEST";
const char kQuestion[] = "Do you wish to continue with the installation anyway?";

constexpr uint8_t kTextColumn = 5;

void ShowFailureScreen() noexcept {
  StandardScreen(InstallationTitle, Text());
  PutText("WARNING!", 5, kTextColumn, AttrBright);
  static const char* const kExplanation[] = {
      "The release has FAILED the integrity test.  This means that it has",
      "been modified by someone and is not the original release that left",
      "the author's system.  This could indicate any number of things,",
      "including the possibility that a VIRUS has been introduced to this",
      "copy.",
  };
  uint8_t row = 7;
  for (const char* line : kExplanation) PutText(line, row++, kTextColumn, AttrText);
  PutText("FAILED", 7, 21, AttrBright);
  PutText("VIRUS", 10, 38, AttrBright);
  DrawTextBox(kQuestion, 16, 10);
  ShowHintLine(kFailureHint);
}

}  // namespace

void ShowIntegrityTestScreen() noexcept {
  // The hint comes last, once the rest of the screen stands.
  StandardScreen(InstallationTitle, Text());
  PutText("The release is now being tested for modifications.  Velomar should", 5, kTextColumn,
          AttrText);
  PutText("always be distributed in its original form.  This test was designed", 6, kTextColumn,
          AttrText);
  // The name the release is handed out under, whatever the directory search found.
  Text line("to discourage modifications or additions to ");
  line += DistributionArchiveName();
  line += '.';
  PutText(line, 7, kTextColumn, AttrText);
  ProgressGauge(kGaugeTitle);
  ShowHintLine(kTestHint);
}

bool ArchiveMatchesRecord(const Text& path, int32_t archiveSize) noexcept {
  // Read access is all the test needs, so a read-only archive can be tested too.
  const int16_t handle = HandleOpenForReading(path.Asciiz());
  if (handle <= 0) return false;
  // Below 70 bytes the record would begin before the archive: it never arrives whole. Nor does
  // it when the seek to it fails: the read would take whatever stands where the file is.
  CheckRecord record;
  if (archiveSize < kCheckRecordBack || HandleSeek(handle, archiveSize - kCheckRecordBack) < 0 ||
      HandleRead(handle, kCheckRecordLength, record.bytes) != kCheckRecordLength) {
    (void)HandleClose(handle);  // only read
    return false;
  }

  int32_t remaining = CheckedLengthOf(record, archiveSize);
  const int32_t total = remaining;
  // Back at the start, or nothing is read: bytes from after the record are not the archive's
  // first ones.
  const bool atStart = HandleSeek(handle, 0) >= 0;
  uint16_t values[kStreamCount];
  SeedStreams(ChecksumStreams, values);
  BufferByte* const block = TransferBuffer();
  bool complete = true;
  while (remaining > 0) {
    const uint16_t request =
        remaining < kTransferBufferSize ? static_cast<uint16_t>(remaining) : kTransferBufferSize;
    const uint16_t n = atStart ? HandleRead(handle, request, block) : 0;
    // Only an archive that changed under the test, or a failing device, gives nothing here;
    // what was checked is not the archive that was stamped.
    if (n == 0) {
      complete = false;
      break;
    }
    ChecksumBlock(ChecksumStreams, values, block, n);
    remaining -= n;
    PaintAttr(GaugeCells(total, remaining), kGaugeRow, kGaugeColumn, AttrField);
  }
  (void)HandleClose(handle);  // only read
  return complete && FirstMismatch(record, values) == 0;
}

void IntegrityTest(const Text& archiveName, int32_t archiveSize) noexcept {
  ShowIntegrityTestScreen();
  Text path = Installer.ReleaseDir;
  path += '\\';
  path += archiveName;
  if (!ArchiveMatchesRecord(path, archiveSize)) {
    ShowFailureScreen();
    FlushKeyboard();
    KeyCode key;
    do {
      key = ReadKeyCode();
    } while (key != kKeyEsc && key != kKeyF10);
    if (key == kKeyEsc) CancelInstall();
  }
  CrtClearScreen();
  CursorOff();
}
