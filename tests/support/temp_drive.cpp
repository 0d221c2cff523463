/*
 * Sets up a test's mapped drive in the constructor and takes it down in the destructor; the file
 * helpers reach the folder by its host path, without going through the drive letter.
 */
#include "support/temp_drive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/host/files/host_drives.h"
#include "platform/host/host_process.h"
#include "support/installer_reset.h"

TempDrive::TempDrive(char letter) {
  ResetInstallerForTest();
  if (!HostMapDrive(letter, folder().c_str())) ADD_FAILURE() << "cannot map " << folder();
  const std::string root = std::string(1, letter) + ":\\";
  if (!HostSetCurrent(root.c_str())) ADD_FAILURE() << "cannot enter " << root;
}

TempDrive::~TempDrive() {
  // This body runs before folder_ is destroyed, so both resets happen while the folder still
  // exists.
  HostResetDrives();
  HostResetProcess();
}

void TempDrive::Write(const std::string& relative, const std::string& bytes) const {
  WriteHostText(Path(relative), bytes);
}

std::string TempDrive::Read(const std::string& relative) const {
  return ReadHostText(Path(relative));
}

bool TempDrive::Exists(const std::string& relative) const {
  return std::filesystem::exists(Path(relative));
}

void TempDrive::MakeDir(const std::string& relative) const {
  std::filesystem::create_directories(Path(relative));
}
