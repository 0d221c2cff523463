// Temporary host folders mapped as DOS drives, for the tests of the host DOS services.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos_services.h"
#include "platform/host/files/dos_names.h"
#include "platform/host/files/file_attributes.h"
#include "platform/host/files/host_drives.h"
#include "support/host_files.h"
#include "support/temp_drive.h"

namespace dostest {

namespace fs = std::filesystem;

inline void MakeReadOnly(const fs::path& file) {
  fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// Whether the folder's file system keeps user extended attributes.
inline bool XattrsWork(const fs::path& folder) {
  const fs::path probe = folder / ".xattr-probe";
  WriteHostText(probe, "");
  const bool works = setxattr(probe.c_str(), "user.velomar.probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return works;
}

// The raw user.DOSATTRIB value of a host file, or "(none)".
inline std::string DosAttrib(const fs::path& file) {
  char value[256];
  const ssize_t size = getxattr(file.c_str(), "user.DOSATTRIB", value, sizeof value);
  return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

// Each test starts with its own folder as drive C:, the current drive, at its root.
class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = std::make_unique<TempDrive>('C');
    root_ = HostDriveFolder(2);
    ASSERT_FALSE(root_.empty()) << "drive C: is not mapped";
  }
  void TearDown() override { drive_.reset(); }

  // The drive's folder as the resolver sees it (canonical).
  const fs::path& Root() const { return root_; }
  fs::path At(const std::string& relative) const { return root_ / relative; }
  void Write(const std::string& relative, const std::string& bytes = "") {
    fs::create_directories(At(relative).parent_path());
    WriteHostText(At(relative), bytes);
  }
  void Folder(const std::string& relative) { fs::create_directories(At(relative)); }

 private:
  std::unique_ptr<TempDrive> drive_;
  fs::path root_;
};

}  // namespace dostest
