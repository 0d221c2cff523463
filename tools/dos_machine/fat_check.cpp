#include "dos_machine/fat_check.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dos_machine/host_programs.h"
#include "dos_machine/machine_files.h"

// fsck.fat takes no offset, so it checks a copy of the partition. Beside its first line,
// "Leaving filesystem unchanged." and the summary at the end, it says only what it found; lost
// clusters are its "Reclaimed n unused clusters".
DosDiskCheck CheckFatDrive(const std::string& image, int64_t start, const std::string& work) {
  DosDiskCheck check;
  const std::string partition = work + "/c-partition.img";
  {
    std::ifstream in(image, std::ios::binary);
    std::ofstream out(partition, std::ios::binary | std::ios::trunc);
    in.seekg(start * 512);
    out << in.rdbuf();
    if (!out) {
      check.report = "cannot copy the partition of " + image;
      return check;
    }
  }
  const std::string boot = ReadWholeFile(partition);
  const auto byte = [&](size_t at) { return static_cast<uint8_t>(boot[at]); };
  if (boot.size() >= 512) check.clusterBytes = (byte(11) | byte(12) << 8) * byte(13);
  const ProcessRun run = RunHostProgram("fsck.fat", {"-n", partition});
  std::error_code ignored;
  std::filesystem::remove(partition, ignored);
  check.ran = run.exitCode >= 0;
  check.exitCode = run.exitCode;
  check.report = run.out + run.err;
  std::stringstream lines(check.report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
        line == "Leaving filesystem unchanged." || line.rfind(partition + ":", 0) == 0)
      continue;
    if (line.rfind("Reclaimed ", 0) == 0 && line.find(" unused cluster") != std::string::npos)
      check.lostClusters += std::atoi(line.c_str() + 10);
    else
      check.otherFindings.push_back(line);
  }
  return check;
}
