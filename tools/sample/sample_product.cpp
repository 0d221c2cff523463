/*
 * Makes product file contents from entry number and size alone, so repeated runs give the same
 * bytes, and writes them to a folder. WriteSampleProduct takes the entries in order, using the
 * given program for the installed program's entry and SampleFileBytes otherwise. The first failure
 * ends it and leaves the files already written in place.
 */
#include "sample/sample_product.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "payload/release_2208.h"
#include "payload/release_layout.h"
#include "payload/release_names.h"
#include "sample/sample_vl_image.h"

namespace {

// Lines of the numbers from (entry - 1) * 7919 on, cut at size.
std::vector<uint8_t> TextBytes(int entry, int32_t size) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(size));
  for (uint64_t number = static_cast<uint64_t>(entry - 1) * 7919;
       bytes.size() < static_cast<size_t>(size); ++number) {
    const std::string line = std::to_string(number) + "\n";
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  // The last line may overshoot: entry 2 at size 7 collects "7919\n7920\n" and is cut to
  // "7919\n79".
  bytes.resize(static_cast<size_t>(size));
  return bytes;
}

// A linear congruential sequence seeded per entry: cheap, varied, repeatable.
std::vector<uint8_t> VariedBytes(int entry, int32_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  uint32_t state = 0x9E3779B9u * static_cast<uint32_t>(entry) + 12345u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a sequence repeat after short periods.
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

}  // namespace

std::string SampleVlProgram() {
  return std::string(reinterpret_cast<const char*>(kSampleVlImage), kSampleVlImageLength);
}

const std::vector<int32_t>& Release2208Sizes() {
  static const std::vector<int32_t> sizes = [] {
    std::vector<int32_t> table;
    for (const ReleaseFile& file : kRelease2208Files) table.push_back(file.size);
    return table;
  }();
  return sizes;
}

std::vector<uint8_t> SampleFileBytes(int entry, int32_t size, SampleContents contents) {
  return contents == SampleContents::kText ? TextBytes(entry, size) : VariedBytes(entry, size);
}

bool WriteSampleProduct(const std::string& dir, const SampleProduct& product, std::string& error) {
  // Checked before anything is written, since the loop indexes sizes by entry - 1.
  if (product.sizes.size() != static_cast<size_t>(kEntryCount)) {
    error = "a sample product needs 20 sizes, not " + std::to_string(product.sizes.size());
    return false;
  }
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) {
    error = dir + ": " + made.message();
    return false;
  }
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const int32_t size = product.sizes[entry - 1];
    std::vector<uint8_t> bytes;
    if (entry == kInstalledProgramEntry && !product.program.empty()) {
      bytes.assign(product.program.begin(), product.program.end());
      // Only grows: an unconditional resize would cut off a longer program.
      if (bytes.size() < static_cast<size_t>(size)) bytes.resize(static_cast<size_t>(size), 0);
    } else {
      bytes = SampleFileBytes(entry, size, product.contents);
    }
    const std::string path = dir + "/" + BuiltInFileName(entry);
    // Cleared so that a failure that sets no errno is reported as EIO, not as some earlier call's
    // error.
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show only here; the stream is tested
    // afterwards.
    out.close();
    if (!out) {
      error = path + ": " + std::strerror(errno != 0 ? errno : EIO);
      return false;
    }
  }
  return true;
}
