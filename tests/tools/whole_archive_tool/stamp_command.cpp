// The stamp of velomar-release as it was when it held the archive whole in memory, kept unchanged
// as the reference of velomar-release-whole (main.cpp beside it).
//
// velomar-release stamp ZIP: writes the check record into the distribution archive's ZIP comment.
//
// A ZIP archive ends with its end-of-central-directory record: 22 bytes whose last field is the
// comment's length, then the comment itself. The comment is the one place at the end of an
// archive that ZIP leaves free, so the check record goes there, as the comment's last 70 bytes:
//
//   "\r\nVL:"                 5 bytes, record positions 1-5 (the installer does not use them)
//   LLLLL                     CheckedLength + 2, five hexadecimal digits
//   AAAABBBBCCCCDDDD          the four stream values
//   " Velomar 2208 ..."       42 bytes of text, then "\r\n" (the last 3 bytes are not read)
//
// While the comment begins within the 1,048,573 bytes that the length field can name,
// CheckedLength is where the comment begins, so that no byte that stamping writes is checked and
// stamping again gives the same values. It must be at least size - 8,192, so the comment may hold
// at most 8,192 bytes.
//
// Further out the field holds 00000, which names less than size - 8,192, so the installer checks
// the whole archive and the record among it. The values are still those of the bytes before the
// comment, and a seal line in front of the record makes the streams end at them:
//
//   "\r\nVL seal:"            10 bytes
//   768 bytes                 spaces, some of them turned into other characters from " " to "_"
//
// Each stream's final value is an affine function over GF(2) of the archive's bits, so the seal
// bytes to change follow from 64 linear equations, one per bit of the four values, solved by
// elimination over what single changes do. A seal byte changes only in its low five bits and in
// bits 5 and 6 together, which keeps it between " " and "_": printable, and never part of a ZIP
// signature. The streams share one CRC and differ only in the bytes they leave out, and streams 1
// and 4 leave out neighbours (the last byte of every 256 and the first of the next): only those
// bytes set the two apart, by at most six bits for each such pair. 768 bytes hold three pairs
// wherever the archive ends, which brings the equations to full rank at every place in the
// 256-byte cycle where the end can fall; the free bytes of the record alone never do.
//
// In either form an existing comment is kept in front of the stamp, and a stamp from an earlier
// run is replaced, not repeated. The archive is replaced whole by the rules of every output of the
// tool (output_file.h: a new file of the same mode renamed over it), so it is either stamped or
// left as it was; other hard links to it keep the old bytes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "integrity/check_record.h"
#include "integrity/checksum_stream.h"
#include "integrity/crc.h"
#include "integrity/crc_advance.h"
#include "release_tool/command_line.h"
#include "release_tool/output_file.h"
#include "release_tool/release_commands.h"
#include "release_tool/whole_file.h"
#include "tools/whole_archive_tool/zip_end_record.h"

namespace {

constexpr size_t kStampLength = kCheckRecordBack;
const char kStampStart[] = "\r\nVL:";
const char kStampText[] = " Velomar 2208 integrity check record      \r\n";
constexpr size_t kStampDigits = kCheckedLengthDigits + kStreamCount * kExpectedValueDigits;
static_assert(sizeof kStampStart - 1 == kCheckedLengthPosition - 1);
static_assert(sizeof kStampStart - 1 + kStampDigits + sizeof kStampText - 1 == kStampLength);

const char kSealStart[] = "\r\nVL seal:";
constexpr size_t kSealFill = 768;
constexpr size_t kSealLength = sizeof kSealStart - 1 + kSealFill;
constexpr uint8_t kSealBlank = ' ';
// What a seal byte may be XORed with, alone or together: any result lies in " " to "_".
constexpr uint8_t kSealChanges[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x60};
constexpr size_t kValueBits = 16 * kStreamCount;

bool IsHexDigit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the comment ends in a check record that this command wrote.
bool EndsInStamp(const std::vector<uint8_t>& comment) {
  if (comment.size() < kStampLength) return false;
  const uint8_t* stamp = comment.data() + comment.size() - kStampLength;
  if (std::memcmp(stamp, kStampStart, sizeof kStampStart - 1) != 0) return false;
  const uint8_t* digits = stamp + sizeof kStampStart - 1;
  for (size_t i = 0; i < kStampDigits; ++i)
    if (!IsHexDigit(digits[i])) return false;
  return std::memcmp(digits + kStampDigits, kStampText, sizeof kStampText - 1) == 0;
}

bool IsSealByte(uint8_t c) {
  return c >= 0x20 && c <= 0x5F;
}

// The length of the stamp that an earlier run left at the comment's end: the record, with its
// seal line when there is one in front of it; 0 when there is no stamp.
size_t EarlierStampLength(const std::vector<uint8_t>& comment) {
  if (!EndsInStamp(comment)) return 0;
  if (comment.size() < kSealLength + kStampLength) return kStampLength;
  const uint8_t* seal = comment.data() + comment.size() - kStampLength - kSealLength;
  if (std::memcmp(seal, kSealStart, sizeof kSealStart - 1) != 0 ||
      !std::all_of(seal + sizeof kSealStart - 1, seal + kSealLength, IsSealByte))
    return kStampLength;
  return kSealLength + kStampLength;
}

// The four values side by side, stream 1 in the low 16 bits.
uint64_t Packed(const uint16_t values[kStreamCount]) {
  uint64_t packed = 0;
  for (int k = kStreamCount; k-- > 0;) packed = packed << 16 | values[k];
  return packed;
}

// What XORing change into the byte at offset at does to the four final values of an archive of
// size bytes: what the streams make of that change alone, with seeds, block constants and all
// other bytes zero (the streams are linear in all of them). A stream that keeps the byte then
// holds the CRC of the change, carried across the bytes it keeps from there to the end. Blocks
// begin at multiples of 256, so a stream leaves out the bytes whose offset is its skip position
// minus one, modulo 256. The seal lies within the last kilobyte, so the counts fit 16 bits.
uint64_t ChangeEffect(size_t at, uint8_t change, size_t size) {
  uint64_t packed = 0;
  for (int k = kStreamCount; k-- > 0;) {
    const size_t skipped = (ChecksumStreams[k].skipPosition + 255u) & 0xFF;
    uint16_t value = 0;
    if (at % 256 != skipped) {
      const size_t firstLeftOut = at + 1 + ((skipped - (at + 1)) & 0xFF);
      const size_t leftOut = firstLeftOut < size ? (size - 1 - firstLeftOut) / 256 + 1 : 0;
      value = CrcAdvance(CrcUpdate(0, change), static_cast<uint16_t>(size - at - 1 - leftOut));
    }
    packed = packed << 16 | value;
  }
  return packed;
}

// Changes bytes of the seal fill that begins at fillStart so that the four final values move by
// shift (each bit set where a value must flip). False, the archive unchanged, when no set of
// allowed changes does that.
bool Seal(std::vector<uint8_t>& archive, size_t fillStart, uint64_t shift) {
  struct Change {
    size_t at;
    uint8_t change;
  };
  // Row p of the elimination has its highest effect bit at p; uses names the chosen changes
  // whose effects add up to it.
  struct Row {
    uint64_t effect = 0;
    uint64_t uses = 0;
  };
  Row rows[kValueBits];
  const auto reduce = [&rows](Row row) {
    for (size_t p = kValueBits; p-- > 0;)
      if ((row.effect >> p & 1) != 0 && rows[p].effect != 0) {
        row.effect ^= rows[p].effect;
        row.uses ^= rows[p].uses;
      }
    return row;
  };
  // Nearest the record first; a change is kept only when it can do what the kept ones cannot.
  std::vector<Change> chosen;
  for (size_t at = fillStart + kSealFill; at-- > fillStart && chosen.size() < kValueBits;)
    for (const uint8_t change : kSealChanges) {
      Row row = reduce({ChangeEffect(at, change, archive.size()), 0});
      if (row.effect == 0) continue;
      row.uses |= uint64_t{1} << chosen.size();
      chosen.push_back({at, change});
      rows[std::bit_width(row.effect) - 1] = row;
      if (chosen.size() == kValueBits) break;
    }
  const Row rest = reduce({shift, 0});
  if (rest.effect != 0) return false;
  for (size_t i = 0; i < chosen.size(); ++i)
    if ((rest.uses >> i & 1) != 0) archive[chosen[i].at] ^= chosen[i].change;
  return true;
}

int Fail(const std::string& path, const std::string& reason, int status = kExitNegative) {
  return Report("stamp", path, reason, status);
}

// The archive that given names, read whole into zip, and where it is to be written: a link is
// followed, so that the archive it names is stamped and the link stays (output_file.h); anything
// but a regular file is refused, as a stamp is written in place. kExitDone, or the status
// reported.
int ReadArchive(const std::string& given, OutputTarget& target, std::vector<uint8_t>& zip) {
  std::string error;
  if (!ResolveOutput(given, kOutputKeepMode, target, error))
    return Fail(given, error, kExitUsageOrFile);
  if (ReadWholeFile(target.path, zip) != WholeFile::kRead)
    return Fail(given, SystemReason(), kExitUsageOrFile);
  return kExitDone;
}

// Replaces the archive by the stamped one, a new file of the same mode; kExitDone, or the status
// reported.
int WriteArchive(const std::string& given, const OutputTarget& target,
                 const std::vector<uint8_t>& stamped) {
  std::string error;
  OutputFile file;
  if (!file.Open(target, 0, error) || !file.Write(stamped.data(), stamped.size(), error) ||
      !file.Commit(error))
    return Fail(given, error, kExitUsageOrFile);
  return kExitDone;
}

// Where the stamp goes and what stays in front of it.
struct StampPlan {
  size_t endRecord = 0;
  size_t commentStart = 0;
  std::vector<uint8_t> keptComment;  // the comment less the stamp of an earlier run
  bool whole = false;                // the whole archive checked, a seal before the record
  size_t stampLength = 0;
  size_t commentLength = 0;  // the kept comment and the stamp
};

std::string NoRoomReason(const StampPlan& plan, size_t commentLimit) {
  return "its ZIP comment of " + std::to_string(plan.keptComment.size()) +
         " bytes leaves no room for the check record" + (plan.whole ? " and its seal" : "") +
         " (the comment may hold at most " + std::to_string(commentLimit - plan.stampLength) +
         " bytes besides " + (plan.whole ? "them)" : "it)");
}

// Where the stamp goes in zip, and whether it fits there. kExitDone, or the status reported.
int PlanStamp(const std::string& given, const std::vector<uint8_t>& zip, StampPlan& plan) {
  if (!FindEndRecord(zip, true, plan.endRecord))
    return Fail(given, "not a ZIP archive (no end-of-central-directory record at its end)");
  plan.commentStart = plan.endRecord + kEndRecordLength;
  plan.keptComment.assign(zip.begin() + static_cast<std::ptrdiff_t>(plan.commentStart), zip.end());
  plan.keptComment.resize(plan.keptComment.size() - EarlierStampLength(plan.keptComment));
  plan.whole = plan.commentStart > static_cast<size_t>(kMaxRecordedLength);
  plan.stampLength = plan.whole ? kSealLength + kStampLength : kStampLength;
  plan.commentLength = plan.keptComment.size() + plan.stampLength;
  const size_t commentLimit =
      plan.whole ? kMaxCommentLength : static_cast<size_t>(kCheckedLengthSlack);
  if (plan.commentLength > commentLimit) return Fail(given, NoRoomReason(plan, commentLimit));
  if (plan.commentStart + plan.commentLength >
      static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    return Fail(given, "too large to stamp: the installer checks at most 2147483647 bytes");
  return kExitDone;
}

// The stamped archive up to its record: everything up to the comment as it was but for the
// comment's length, then the comment kept, and the seal (all blanks) when the whole archive is
// checked.
std::vector<uint8_t> StampedUpToRecord(const std::vector<uint8_t>& zip, const StampPlan& plan) {
  std::vector<uint8_t> stamped(zip.begin(),
                               zip.begin() + static_cast<std::ptrdiff_t>(plan.commentStart));
  stamped[plan.endRecord + kCommentLengthField] = static_cast<uint8_t>(plan.commentLength);
  stamped[plan.endRecord + kCommentLengthField + 1] = static_cast<uint8_t>(plan.commentLength >> 8);
  stamped.insert(stamped.end(), plan.keptComment.begin(), plan.keptComment.end());
  if (plan.whole) {
    stamped.insert(stamped.end(), kSealStart, kSealStart + sizeof kSealStart - 1);
    stamped.insert(stamped.end(), kSealFill, kSealBlank);
  }
  return stamped;
}

// The record's field of the checked length (0 for the whole archive) and the four values.
void AppendRecord(std::vector<uint8_t>& stamped, unsigned lengthField,
                  const uint16_t values[kStreamCount]) {
  char digits[kStampDigits + 1];
  std::snprintf(digits, sizeof digits, "%05X%04X%04X%04X%04X", lengthField, values[0], values[1],
                values[2], values[3]);
  stamped.insert(stamped.end(), kStampStart, kStampStart + sizeof kStampStart - 1);
  stamped.insert(stamped.end(), digits, digits + kStampDigits);
  stamped.insert(stamped.end(), kStampText, kStampText + sizeof kStampText - 1);
}

// Seals a stamp of the whole archive: the seal's fill changed so that the streams end at the
// values recorded, as they did before the comment.
bool SealAtRecordedValues(std::vector<uint8_t>& stamped, const StampPlan& plan,
                          const uint16_t values[kStreamCount]) {
  const size_t fillStart = plan.commentStart + plan.keptComment.size() + sizeof kSealStart - 1;
  uint16_t unsealed[kStreamCount];
  ChecksumArchive(stamped.data(), static_cast<int32_t>(stamped.size()), unsealed);
  return Seal(stamped, fillStart, Packed(unsealed) ^ Packed(values));
}

// Whether the installer, checking the stamped archive as it does before anything is written,
// reads the record as written and finds the values it holds.
bool ReadsBack(const std::vector<uint8_t>& stamped, int32_t checkedLength) {
  const auto size = static_cast<int32_t>(stamped.size());
  CheckRecord record;
  std::memcpy(record.bytes, stamped.data() + (size - kCheckRecordBack), kCheckRecordLength);
  uint16_t computed[kStreamCount];
  ChecksumArchive(stamped.data(), CheckedLengthOf(record, size), computed);
  return CheckedLengthOf(record, size) == checkedLength && FirstMismatch(record, computed) == 0;
}

}  // namespace

int StampCommand(const Arguments& args) {
  const std::string& given = args.operand;
  OutputTarget target;
  std::vector<uint8_t> zip;
  if (const int status = ReadArchive(given, target, zip); status != kExitDone) return status;
  StampPlan plan;
  if (const int status = PlanStamp(given, zip, plan); status != kExitDone) return status;

  std::vector<uint8_t> stamped = StampedUpToRecord(zip, plan);
  const auto size = static_cast<int32_t>(plan.commentStart + plan.commentLength);
  const auto checkedLength = plan.whole ? size : static_cast<int32_t>(plan.commentStart);
  uint16_t values[kStreamCount];
  ChecksumArchive(stamped.data(), static_cast<int32_t>(plan.commentStart), values);
  AppendRecord(stamped, plan.whole ? 0u : static_cast<unsigned>(checkedLength + 2), values);
  if (plan.whole && !SealAtRecordedValues(stamped, plan, values))
    return Fail(given,
                "no change of the seal brings the streams to the recorded values; the archive is "
                "left unchanged");
  if (!ReadsBack(stamped, checkedLength))
    return Fail(given, "the record does not read back as written; the archive is left unchanged");

  if (stamped != zip) {
    if (const int status = WriteArchive(given, target, stamped); status != kExitDone) return status;
  }
  std::printf("%s: stamped, checked length %d, values %04X %04X %04X %04X\n", given.c_str(),
              checkedLength, values[0], values[1], values[2], values[3]);
  return 0;
}
