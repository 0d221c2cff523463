// The end of a ZIP archive: the end-of-central-directory record, 22 bytes that begin with the
// signature "PK\5\6", name where the central directory lies and end with the length of the
// comment that follows them, up to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kEndRecordLength = 22;
constexpr size_t kMaxCommentLength = 65535;
constexpr size_t kCommentLengthField = 20;  // offset within the end record
// How far from the end of a file its end record can begin: all of it lies in these last bytes.
constexpr size_t kEndSearchLength = kEndRecordLength + kMaxCommentLength;

// The last bytes of a file, held in memory: bytes[0] is the file's byte at offset
// fileSize - length.
struct FileTail {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  uint64_t fileSize = 0;
  uint64_t start() const { return fileSize - length; }
};

// The file offset of the end record nearest the end of the file, searching back over the places
// where a comment of up to 65,535 bytes would put it; the tail holds the file's last
// kEndSearchLength bytes (or all of a shorter file). With exact, only a record as zip writes it:
// its comment length reaches the last byte, and the central directory it names lies before it.
// Without, any signature there, even of a record cut short: the file is meant as a ZIP archive,
// however damaged. False when there is none.
bool FindEndRecord(const FileTail& tail, bool exact, uint64_t& at);
