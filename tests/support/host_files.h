// Host files and folders for tests: a temporary folder that goes with the object, and whole
// files read and written in one call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the temporary directory, named by its canonical path, removed with
// everything in it (read-only files and folders too) when the object goes; only by the process
// that made it, so that a forked child ending normally leaves the folder of a cached fixture to
// its parent.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  // The host path of a path relative to the folder ("SUB/FILE.TXT").
  std::string Path(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
  int owner_ = 0;  // the process that made the folder
};

// The whole contents of a host file (empty when it cannot be read).
std::vector<uint8_t> ReadHostFile(const std::string& path);
std::string ReadHostText(const std::string& path);
// Write the bytes as the whole file; a failed write is a test failure.
void WriteHostText(const std::string& path, const std::string& bytes);
void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The descriptors the process holds, each as "N -> what it leads to", sorted.
std::vector<std::string> OpenDescriptors();
