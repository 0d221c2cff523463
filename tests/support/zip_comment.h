// The end of ZIP archives held in memory for the tool's tests, found independently of the tool:
// the end-of-central-directory record, the comment after it, and an archive of no files.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The offset of the end-of-central-directory record: the last signature whose comment length
// reaches the end of the file.
inline size_t EndRecordOf(const std::vector<uint8_t>& zip) {
  const auto get16 = [&zip](size_t at) { return static_cast<size_t>(zip[at] | zip[at + 1] << 8); };
  for (size_t pos = zip.size() - 22 + 1; pos-- > 0;)
    if (zip[pos] == 'P' && zip[pos + 1] == 'K' && zip[pos + 2] == 5 && zip[pos + 3] == 6 &&
        get16(pos + 20) == zip.size() - pos - 22)
      return pos;
  ADD_FAILURE() << "no end record";
  return 0;
}

// The archive with its comment replaced.
inline std::vector<uint8_t> WithComment(std::vector<uint8_t> zip, const std::string& comment) {
  const size_t end = EndRecordOf(zip);
  zip.resize(end + 22);
  zip[end + 20] = static_cast<uint8_t>(comment.size());
  zip[end + 21] = static_cast<uint8_t>(comment.size() >> 8);
  zip.insert(zip.end(), comment.begin(), comment.end());
  return zip;
}

inline std::string CommentOf(const std::vector<uint8_t>& zip) {
  const size_t end = EndRecordOf(zip);
  return std::string(zip.begin() + static_cast<std::ptrdiff_t>(end + 22), zip.end());
}

// An archive of no files: its end-of-central-directory record alone.
inline std::vector<uint8_t> EmptyZip() {
  std::vector<uint8_t> zip(22, 0);
  zip[0] = 'P', zip[1] = 'K', zip[2] = 5, zip[3] = 6;
  return zip;
}
