// velomar-release build -o OUT DIR [--exe FILE]: the executable part, zero fill to the trailer,
// the scrambled trailer and the 20 product files of DIR, each scrambled with its key.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher_image.h"
#include "payload/release_layout.h"
#include "release_tool/release_commands.h"
#include "release_tool/whole_file.h"

namespace {

constexpr int64_t kMaxReleaseLength = 2147483647;

int Refuse(const std::string& line) {
  std::fprintf(stderr, "velomar-release build: %s\n", line.c_str());
  return 1;
}

std::string ErrnoText() {
  return std::strerror(errno);
}

struct ProductFile {
  std::string path;
  int64_t size = 0;
};

// The product file named name in dir: an exact match first, otherwise the first name in byte order
// that matches it case-insensitively. Only regular files (or links to them) count.
bool FindProductFile(const std::string& dir, const std::vector<std::string>& names,
                     const char* name, ProductFile& found) {
  std::vector<std::string> candidates;
  for (const std::string& candidate : names)
    if (strcasecmp(candidate.c_str(), name) == 0) candidates.push_back(candidate);
  std::sort(candidates.begin(), candidates.end(),
            [name](const std::string& a, const std::string& b) {
              const bool aExact = a == name, bExact = b == name;
              return aExact != bExact ? aExact : a < b;
            });
  for (const std::string& candidate : candidates) {
    const std::string path = dir + "/" + candidate;
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      found.path = path;
      found.size = status.st_size;
      return true;
    }
  }
  return false;
}

bool ListDirectory(const std::string& dir, std::vector<std::string>& names) {
  DIR* stream = opendir(dir.c_str());
  if (stream == nullptr) return false;
  while (const dirent* entry = readdir(stream)) names.emplace_back(entry->d_name);
  closedir(stream);
  return true;
}

bool WriteFully(int fd, const uint8_t* data, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

void PutNumber(std::vector<uint8_t>& image, int32_t offset, int64_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) image[offset + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The executable, zero fill and scrambled trailer: the first 46,424 bytes of the release.
std::vector<uint8_t> HeaderArea(const std::vector<uint8_t>& executable,
                                const std::vector<ProductFile>& products, int64_t totalLength) {
  std::vector<uint8_t> image(kHeaderAreaLength, 0);
  std::copy(executable.begin(), executable.end(), image.begin());
  PutNumber(image, kTotalLengthField, totalLength);
  int64_t offset = kHeaderAreaLength;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const char* name = BuiltInFileName(entry);
    const int32_t nameField = kNameField + 13 * (entry - 1);
    const size_t length = std::strlen(name);
    image[nameField] = static_cast<uint8_t>(length);
    std::memcpy(&image[nameField + 1], name, length);
    const int64_t size = products[entry - 1].size;
    PutNumber(image, kSizeField + 4 * (entry - 1), size);
    PutNumber(image, kOffsetField + 4 * (entry - 1), offset);
    offset += size;
  }
  // Every key lies before the trailer, so the order of this loop does not matter.
  for (int32_t j = 0; j < kTrailerLength; ++j)
    image[kTrailerOffset + j] ^= image[kTrailerOffset + j - TrailerKeyDistance];
  return image;
}

// Appends one product file, every byte XORed with key; false with why in error.
bool AppendEntry(int out, const ProductFile& product, uint8_t key, std::string& error) {
  const int fd = open(product.path.c_str(), O_RDONLY);
  if (fd < 0) {
    error = "cannot read " + product.path + ": " + ErrnoText();
    return false;
  }
  static uint8_t block[1 << 16];
  int64_t copied = 0;
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + product.path + ": " + ErrnoText();
      close(fd);
      return false;
    }
    if (n == 0) break;
    copied += n;
    if (copied > product.size) break;
    for (ssize_t k = 0; k < n; ++k) block[k] ^= key;
    if (!WriteFully(out, block, static_cast<size_t>(n))) {
      error = "cannot write the release: " + ErrnoText();
      close(fd);
      return false;
    }
  }
  close(fd);
  if (copied != product.size) {
    error = product.path + " changed while the release was being built";
    return false;
  }
  return true;
}

}  // namespace

int BuildCommand(int argc, char** argv) {
  const char* out = nullptr;
  const char* dir = nullptr;
  const char* exePath = nullptr;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "-o" || arg == "--exe") && i + 1 < argc) {
      (arg == "-o" ? out : exePath) = argv[++i];
    } else if (arg.empty() || arg[0] == '-' || dir != nullptr) {
      return Refuse("usage: velomar-release build -o OUT DIR [--exe FILE]");
    } else {
      dir = argv[i];
    }
  }
  if (out == nullptr || dir == nullptr)
    return Refuse("usage: velomar-release build -o OUT DIR [--exe FILE]");

  std::vector<std::string> names;
  if (!ListDirectory(dir, names))
    return Refuse(std::string("cannot read the directory ") + dir + ": " + ErrnoText());
  std::vector<ProductFile> products(kEntryCount);
  for (int entry = 1; entry <= kEntryCount; ++entry)
    if (!FindProductFile(dir, names, BuiltInFileName(entry), products[entry - 1]))
      return Refuse(std::string("missing product file ") + BuiltInFileName(entry) + " in " + dir);

  std::vector<uint8_t> executable;
  if (exePath != nullptr) {
    struct stat status;
    if (stat(exePath, &status) != 0)
      return Refuse(std::string("cannot read the executable ") + exePath + ": " + ErrnoText());
    if (!S_ISREG(status.st_mode))
      return Refuse(std::string("the executable ") + exePath + " is not a regular file");
    if (status.st_size > kMaxExecutableLength)
      return Refuse(std::string("the executable ") + exePath + " is " +
                    std::to_string(status.st_size) + " bytes, longer than 46000");
    if (ReadWholeFile(exePath, executable) != WholeFile::kRead)
      return Refuse(std::string("cannot read the executable ") + exePath + ": " + ErrnoText());
  } else {
    executable.assign(kLauncherImage, kLauncherImage + kLauncherImageLength);
  }
  if (executable.size() > static_cast<size_t>(kMaxExecutableLength))
    return Refuse("the executable is " + std::to_string(executable.size()) +
                  " bytes, longer than 46000");
  if (executable.size() < static_cast<size_t>(kMinExecutableLength))
    return Refuse("the executable is " + std::to_string(executable.size()) +
                  " bytes, too short to hold the key positions (at least " +
                  std::to_string(kMinExecutableLength) + ")");

  int64_t totalLength = kHeaderAreaLength;
  for (const ProductFile& product : products) totalLength += product.size;
  if (totalLength > kMaxReleaseLength)
    return Refuse("the release would be " + std::to_string(totalLength) +
                  " bytes, more than 2147483647");

  const std::vector<uint8_t> header = HeaderArea(executable, products, totalLength);

  // Written beside OUT under a temporary name and renamed at the end, so that OUT is either the
  // whole release or untouched.
  std::string temporary = std::string(out) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return Refuse(std::string("cannot write ") + out + ": " + ErrnoText());
  std::string error;
  bool ok = WriteFully(fd, header.data(), header.size());
  if (!ok) error = "cannot write " + std::string(out) + ": " + ErrnoText();
  for (int entry = 1; ok && entry <= kEntryCount; ++entry) {
    const uint8_t key = executable[EntryKeyPosition(entry) - 1];
    ok = AppendEntry(fd, products[entry - 1], key, error);
  }
  if (ok && fchmod(fd, 0755) != 0) {
    ok = false;
    error = "cannot set the run bits of " + std::string(out) + ": " + ErrnoText();
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    error = "cannot write " + std::string(out) + ": " + ErrnoText();
  }
  if (ok && rename(temporary.c_str(), out) != 0) {
    ok = false;
    error = "cannot write " + std::string(out) + ": " + ErrnoText();
  }
  if (!ok) {
    unlink(temporary.c_str());
    return Refuse(error);
  }
  std::printf("%s: %lld bytes, 20 entries\n", out, static_cast<long long>(totalLength));
  return 0;
}
