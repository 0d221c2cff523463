// The end record search of velomar-release as it was over an archive held whole, for the
// reference of velomar-release-whole (main.cpp beside it).
//
// The end of a ZIP archive: the end-of-central-directory record, 22 bytes that begin with the
// signature "PK\5\6", name where the central directory lies and end with the length of the
// comment that follows them, up to the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kEndRecordLength = 22;
constexpr size_t kMaxCommentLength = 65535;
constexpr size_t kCommentLengthField = 20;  // offset within the end record

// The offset of the end record nearest the end of zip, searching back over the places where a
// comment of up to 65,535 bytes would put it. With exact, only a record as zip writes it: its
// comment length reaches the last byte, and the central directory it names lies before it.
// Without, any signature there, even of a record cut short: the file is meant as a ZIP archive,
// however damaged. False when there is none.
bool FindEndRecord(const std::vector<uint8_t>& zip, bool exact, size_t& at);
