#include "tools/whole_archive_tool/zip_end_record.h"

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50;  // "PK\5\6"

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Whether the record at pos is one that zip writes at the end of this file.
bool EndsTheFile(const std::vector<uint8_t>& zip, size_t pos) {
  if (Get16(zip, pos + kCommentLengthField) != zip.size() - kEndRecordLength - pos) return false;
  const uint32_t directorySize = Get32(zip, pos + 12);
  const uint32_t directoryOffset = Get32(zip, pos + 16);
  // ZIP64 archives keep the real values elsewhere and mark these fields as all ones.
  return directoryOffset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF ||
         uint64_t{directoryOffset} + directorySize <= pos;
}

}  // namespace

bool FindEndRecord(const std::vector<uint8_t>& zip, bool exact, size_t& at) {
  const size_t need = exact ? kEndRecordLength : sizeof kEndRecordSignature;
  if (zip.size() < need) return false;
  const size_t last = zip.size() - need;
  const size_t furthest = kEndRecordLength + kMaxCommentLength;
  const size_t first = zip.size() > furthest ? zip.size() - furthest : 0;
  for (size_t pos = last + 1; pos-- > first;) {
    if (Get32(zip, pos) != kEndRecordSignature || (exact && !EndsTheFile(zip, pos))) continue;
    at = pos;
    return true;
  }
  return false;
}
