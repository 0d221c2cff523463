#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"

TempDrive::TempDrive(char letter) {
  char pattern[] = "/tmp/velomar-drive-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  folder_ = made != nullptr ? made : "/tmp";
  HostResetDrives();
  HostResetProcess();
  if (!HostMapDrive(letter, folder_.c_str())) ADD_FAILURE() << "cannot map " << folder_;
  const std::string root = std::string(1, letter) + ":\\";
  if (!HostSetCurrent(root.c_str())) ADD_FAILURE() << "cannot enter " << root;
}

TempDrive::~TempDrive() {
  HostResetDrives();
  HostResetProcess();
  std::error_code ignored;
  // Make everything removable again (read-only files and folders) before removing the folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(folder_, ignored);
}

void TempDrive::Write(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) ADD_FAILURE() << "cannot write " << Path(relative);
}

std::string TempDrive::Read(const std::string& relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool TempDrive::Exists(const std::string& relative) const {
  return std::filesystem::exists(Path(relative));
}

void TempDrive::MakeDir(const std::string& relative) const {
  std::filesystem::create_directories(Path(relative));
}
