// velomar-release list FILE: the trailer as the installer reads it, and whether it would accept
// the release.
#include <cstdio>
#include <string>

#include "release_tool/command_line.h"
#include "release_tool/release_commands.h"
#include "release_tool/release_file.h"

// Works in two stages. ReadRelease fails when the file cannot be read or holds no table of
// contents, and then nothing goes to standard output. RefusalReason judges the values afterwards,
// so the table is shown even for a release that the installer would refuse.
int ListCommand(const Arguments& args) {
  const std::string& path = args.operand;
  ReleaseInfo info;
  std::string error;
  const int status = ReadRelease(path, info, error);
  if (status != kExitDone) return Report("list", path, error, status);

  std::printf("%s: TotalLength %d, file length %lld\n", path.c_str(), info.totalLength,
              static_cast<long long>(info.fileLength));
  std::printf("%5s  %-12s  %11s  %11s  %s\n", "Entry", "Name", "Size", "Offset", "Key");
  for (int entry = 1; entry <= kEntryCount; ++entry) {
    const ReleaseEntryInfo& e = info.entries[entry - 1];
    std::printf("%5d  %-12s  %11d  %11d  %02Xh\n", entry, e.name.c_str(), e.size, e.offset, e.key);
  }
  const std::string reason = RefusalReason(info);
  if (!reason.empty()) {
    std::printf("refused: %s\n", reason.c_str());
    // The reason goes to both streams, so either one alone tells the verdict.
    return Report("list", path, "the installer would refuse it: " + reason, kExitNegative);
  }
  std::puts("accepted");
  return kExitDone;
}
