// A temporary host folder mapped as a DOS drive for the length of a test, with small helpers to
// put files into it and read them back. Making one starts the test afresh: everything as
// ResetInstallerForTest leaves it, then the folder mapped and its root current. A fixture that
// holds one as a member therefore has nothing left to reset in SetUp.
#pragma once

#include <string>

#include "support/host_files.h"

class TempDrive {
 public:
  // ResetInstallerForTest, then a fresh temporary folder mapped as drive letter, its root current.
  explicit TempDrive(char letter = 'C');
  ~TempDrive();
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::string& folder() const { return folder_.path(); }
  // Host path of a path relative to the folder ("SUB/FILE.TXT").
  std::string Path(const std::string& relative) const { return folder_.Path(relative); }
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDir(const std::string& relative) const;

 private:
  TempFolder folder_;
};
