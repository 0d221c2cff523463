/*
 * Gives tests a temporary folder tied to an object's life, host files read and written whole, and
 * a listing of the process's open descriptors taken from /proc. Files are opened in binary mode,
 * so DOS line ends pass unchanged. A folder that cannot be made or a write that fails is recorded
 * as a test failure and the test goes on; a failed read just gives what was read.
 */
#include "support/host_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "velomar-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return;
  }
  // mkdtemp has filled in the X's within pattern, so it names the real folder and serves when
  // canonical fails.
  std::error_code error;
  path_ = fs::canonical(pattern, error).string();
  if (error) path_ = pattern;
  owner_ = getpid();
}

TempFolder::~TempFolder() {
  if (path_.empty() || getpid() != owner_) return;
  std::error_code ignored;
  // Entries cannot be removed from a folder without owner write permission, hence this pass first.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadHostText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteHostText(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteHostText(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> open;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return open;
  while (const dirent* entry = readdir(dir)) {
    // The descriptor that opendir itself holds is left out.
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == dirfd(dir)) continue;
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t length = readlink(link.c_str(), target, sizeof target);
    open.push_back(std::string(entry->d_name) + " -> " +
                   (length > 0 ? std::string(target, static_cast<size_t>(length)) : "?"));
  }
  closedir(dir);
  // Sorted as text, so "10 -> " comes before "2 -> ".
  std::sort(open.begin(), open.end());
  return open;
}
