#include "release_tool/zip_end_record.h"

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50;  // "PK\5\6"

uint32_t Get32(const uint8_t* b) {
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

uint16_t Get16(const uint8_t* b) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// Whether the record at file offset pos is one that zip writes at the end of this file.
bool EndsTheFile(const FileTail& tail, uint64_t pos) {
  const uint8_t* record = tail.bytes + (pos - tail.start());
  if (Get16(record + kCommentLengthField) != tail.fileSize - kEndRecordLength - pos) return false;
  const uint32_t directorySize = Get32(record + 12);
  const uint32_t directoryOffset = Get32(record + 16);
  // ZIP64 archives keep the real values elsewhere and mark these fields as all ones.
  return directoryOffset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF ||
         uint64_t{directoryOffset} + directorySize <= pos;
}

}  // namespace

bool FindEndRecord(const FileTail& tail, bool exact, uint64_t& at) {
  const size_t need = exact ? kEndRecordLength : sizeof kEndRecordSignature;
  if (tail.length < need) return false;
  const uint64_t last = tail.fileSize - need;
  const uint64_t furthest = tail.fileSize > kEndSearchLength ? tail.fileSize - kEndSearchLength : 0;
  const uint64_t first = furthest > tail.start() ? furthest : tail.start();
  for (uint64_t pos = last + 1; pos-- > first;) {
    if (Get32(tail.bytes + (pos - tail.start())) != kEndRecordSignature ||
        (exact && !EndsTheFile(tail, pos)))
      continue;
    at = pos;
    return true;
  }
  return false;
}
