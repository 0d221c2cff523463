// velomar-release build -o OUT DIR [--exe FILE | --dos]: the executable part, zero fill to the
// trailer, the scrambled trailer and the 20 product files of DIR, each scrambled with its key.
// OUT is written by the rules of every output of the tool (output_file.h).
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_image.h"
#include "payload/release_2208.h"
#include "payload/release_layout.h"
#include "release_tool/command_line.h"
#include "release_tool/output_file.h"
#include "release_tool/release_commands.h"
#include "release_tool/whole_file.h"

namespace {

constexpr int64_t kMaxReleaseLength = 2147483647;
const char kBuild[] = "build";

struct ProductFile {
  std::string path;
  std::string name;  // its name in the folder
  int64_t size = 0;
};

// The product file named name in dir: an exact match first, otherwise the first name in byte order
// that matches it case-insensitively; a regular file (or a link to one) that can be opened for
// reading. Otherwise false, with the system's reason in problem (and the path it is about).
bool FindProductFile(const std::string& dir, const std::vector<std::string>& names,
                     const char* name, ProductFile& found, std::string& problem) {
  std::vector<std::string> candidates;
  for (const std::string& candidate : names)
    if (strcasecmp(candidate.c_str(), name) == 0) candidates.push_back(candidate);
  std::sort(candidates.begin(), candidates.end(),
            [name](const std::string& a, const std::string& b) {
              const bool aExact = a == name, bExact = b == name;
              return aExact != bExact ? aExact : a < b;
            });
  // When none serves, problem says why the first one tried did not, or that there was none.
  problem.clear();
  found.path.clear();
  for (const std::string& candidate : candidates) {
    const std::string path = dir + "/" + candidate;
    struct stat status;
    std::string why;
    if (stat(path.c_str(), &status) != 0) {
      why = SystemReason();
    } else if (!S_ISREG(status.st_mode)) {
      why = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    } else {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        close(fd);
        found.path = path;
        found.name = candidate;
        found.size = status.st_size;
        return true;
      }
      why = SystemReason();
    }
    if (problem.empty()) {
      problem = why;
      found.path = path;
    }
  }
  if (problem.empty()) {
    problem = std::strerror(ENOENT);
    found.path = dir + "/" + name;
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

// Appends one product file, every byte XORed with key; false with the file concerned and why.
bool AppendEntry(OutputFile& out, const std::string& outName, const ProductFile& product,
                 uint8_t key, std::string& subject, std::string& error) {
  subject = product.path;
  const int fd = open(product.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = SystemReason();
    return false;
  }
  static uint8_t block[1 << 16];
  int64_t copied = 0;
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = SystemReason();
      close(fd);
      return false;
    }
    if (n == 0) break;
    copied += n;
    if (copied > product.size) break;
    for (ssize_t k = 0; k < n; ++k) block[k] ^= key;
    if (!out.Write(block, static_cast<size_t>(n), error)) {
      subject = outName;
      close(fd);
      return false;
    }
  }
  close(fd);
  if (copied != product.size) {
    error = "changed while the release was being built";
    return false;
  }
  return true;
}

// The names in dir that are no product file, or lost to another name of the same product file.
std::vector<std::string> ExtraFiles(const std::vector<std::string>& names,
                                    const std::vector<ProductFile>& products) {
  std::vector<std::string> extra;
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const bool used = std::any_of(products.begin(), products.end(),
                                  [&](const ProductFile& p) { return p.name == name; });
    if (!used) extra.push_back(name);
  }
  std::sort(extra.begin(), extra.end());
  return extra;
}

bool IsMzProgram(const std::vector<uint8_t>& executable) {
  return executable.size() >= 2 && ((executable[0] == 'M' && executable[1] == 'Z') ||
                                    (executable[0] == 'Z' && executable[1] == 'M'));
}

// The executable part named by --exe or --dos; the exit status and one line when it will not do.
int ReadExecutable(const std::string& path, std::vector<uint8_t>& executable) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return Report(kBuild, path, SystemReason(), kExitUsageOrFile);
  if (S_ISDIR(status.st_mode)) return Report(kBuild, path, std::strerror(EISDIR), kExitUsageOrFile);
  if (!S_ISREG(status.st_mode)) return Report(kBuild, path, "not a regular file", kExitUsageOrFile);
  if (status.st_size > kMaxExecutableLength)
    return Report(kBuild, path,
                  std::to_string(status.st_size) +
                      " bytes, longer than the 46000 before the release's trailer",
                  kExitNegative);
  const WholeFile read = ReadWholeFile(path, executable);
  if (read != WholeFile::kRead) return Report(kBuild, path, SystemReason(), kExitUsageOrFile);
  if (!IsMzProgram(executable))
    return Report(kBuild, path, "not an MS-DOS program (it does not begin with \"MZ\")",
                  kExitNegative);
  if (executable.size() < static_cast<size_t>(kMinExecutableLength))
    return Report(kBuild, path,
                  std::to_string(executable.size()) +
                      " bytes, too short to hold the key positions (at least " +
                      std::to_string(kMinExecutableLength) + ")",
                  kExitNegative);
  return kExitDone;
}

// What dir holds, in names, and the 20 product files among it, each found by its name;
// kExitDone, or the status once each file that is missing or unreadable has been reported.
int FindProductFiles(const std::string& dir, std::vector<std::string>& names,
                     std::vector<ProductFile>& products) {
  if (!ListDirectory(dir, names)) return Report(kBuild, dir, SystemReason(), kExitUsageOrFile);
  products.assign(kEntryCount, ProductFile());
  bool allFound = true;
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    std::string problem;
    if (!FindProductFile(dir, names, BuiltInFileName(entry), products[entry - 1], problem)) {
      Report(kBuild, products[entry - 1].path, problem, kExitUsageOrFile);
      allFound = false;
    }
  }
  return allFound ? kExitDone : kExitUsageOrFile;
}

// The executable part: the file of --exe, the MS-DOS installer for --dos, otherwise the host
// launcher. kExitDone, or the status once reported.
int ChooseExecutable(const Arguments& args, std::vector<uint8_t>& executable) {
  if (args.Has("exe") || args.Has("dos"))
    return ReadExecutable(args.Has("exe") ? args.options.at("exe") : InstalledDosInstaller(),
                          executable);
  executable.assign(kLauncherImage, kLauncherImage + kLauncherImageLength);
  return kExitDone;
}

// Writes the release to out (output_file.h: a file replaced whole, so that it is either the
// whole release or left as it was; a FIFO or device written through; "-" standard output): the
// header area, then each product file scrambled with its key from the executable part.
// kExitDone, or the status once reported.
int WriteRelease(const std::string& out, const std::vector<uint8_t>& header,
                 const std::vector<uint8_t>& executable, const std::vector<ProductFile>& products) {
  std::string subject = out, error;
  OutputTarget target;
  OutputFile file;
  bool ok = ResolveOutput(out, kOutputDash | kOutputThrough, target, error) &&
            file.Open(target, 0755, error) && file.Write(header.data(), header.size(), error);
  for (int entry = 1; ok && entry <= kEntryCount; ++entry) {
    const uint8_t key = executable[EntryKeyPosition(entry) - 1];
    ok = AppendEntry(file, out, products[entry - 1], key, subject, error);
  }
  if (ok && !file.Commit(error)) {
    ok = false;
    subject = out;
  }
  if (!ok) return Report(kBuild, subject, error, kExitUsageOrFile);
  return kExitDone;
}

// A warning for each product file whose size is not release 2208's, and for each other name in
// dir.
void WarnOfDifferences(const std::string& dir, const std::vector<std::string>& names,
                       const std::vector<ProductFile>& products) {
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const ProductFile& product = products[entry - 1];
    const ReleaseFile& expected = kRelease2208Files[entry - 1];
    if (product.size != expected.size)
      Warn(kBuild, product.path,
           std::to_string(product.size) + " bytes, where release 2208's " + expected.name +
               " has " + std::to_string(expected.size));
  }
  for (const std::string& name : ExtraFiles(names, products))
    Warn(kBuild, dir + "/" + name, "not a product file, left out of the release");
}

}  // namespace

std::string InstalledDosInstaller() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / VELOMAR_DOS_INSTALLER_FROM_BIN).lexically_normal().string();
}

int BuildCommand(const Arguments& args) {
  const std::string out = args.options.at("output");
  const std::string dir = args.operand;
  if (args.Has("exe") && args.Has("dos"))
    return Report(kBuild, "--dos", "cannot be given with --exe; see velomar-release build --help",
                  kExitUsageOrFile);
  std::vector<std::string> names;
  std::vector<ProductFile> products;
  if (const int status = FindProductFiles(dir, names, products); status != kExitDone) return status;
  std::vector<uint8_t> executable;
  if (const int status = ChooseExecutable(args, executable); status != kExitDone) return status;

  int64_t totalLength = kHeaderAreaLength;
  for (const ProductFile& product : products) totalLength += product.size;
  if (totalLength > kMaxReleaseLength)
    return Report(
        kBuild, out,
        "the release would be " + std::to_string(totalLength) + " bytes, more than 2147483647",
        kExitNegative);
  const std::vector<uint8_t> header = HeaderArea(executable, products, totalLength);
  if (const int status = WriteRelease(out, header, executable, products); status != kExitDone)
    return status;

  WarnOfDifferences(dir, names, products);
  // With -o - standard output holds the release alone.
  if (out != "-")
    std::printf("%s: %lld bytes, 20 entries\n", out.c_str(), static_cast<long long>(totalLength));
  return kExitDone;
}
