// Every file that velomar-release writes is opened here, by one rule for what the name given
// names:
//
//   the name given          what is written
//   "-"                     standard output, where the command allows it; refused on a terminal
//   a regular file, or none a new file beside it, renamed over it once whole, so that a failure
//                           leaves the earlier file as it was (other hard links keep it too); a
//                           file that the user may not write is refused, as writing it would be
//   a symbolic link         followed: the file it names is taken as that file, the link stays; a
//                           link to nothing is refused
//   a FIFO, a character     written through as it stands (a pipe, /dev/null), its mode and owner
//   device                  untouched, where the command allows it; otherwise refused
//   anything else           refused: a folder, a block device (a release is no disk image), a
//                           socket
//
// Reasons are the system's, as in every message of the tool, or say what the name is.
//
//   OutputTarget target;
//   OutputFile file;
//   if (!ResolveOutput(out, kOutputDash | kOutputThrough, target, error) ||
//       !file.Open(target, 0755, error) || !file.Write(bytes, count, error) ||
//       !file.Commit(error))
//     ... report error; a file replaced is as it was
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// What a command allows besides a regular file.
enum OutputFlags : unsigned {
  kOutputDash = 1,      // "-" names standard output
  kOutputThrough = 2,   // a FIFO or character device is written through, not refused
  kOutputKeepMode = 4,  // a file replaced keeps its mode, and its owner and group where it may
};

enum class OutputKind { kReplaced, kThrough, kStandardOutput };

struct OutputTarget {
  OutputKind kind = OutputKind::kReplaced;
  std::string path;     // the file written, links followed; "-" for standard output
  bool exists = false;  // a file replaced: there is one now
  mode_t mode = 0;      // ... and its mode, owner and group
  uid_t owner = 0;
  gid_t group = 0;
  unsigned flags = 0;
};

// What given names, by the rule above. False with the reason in error when it is not to be
// written.
bool ResolveOutput(const std::string& given, unsigned flags, OutputTarget& target,
                   std::string& error);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an output not committed: its new file removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the target; a file replaced gets a new file beside it, of newMode once committed (with
  // kOutputKeepMode, of the mode, owner and group of the file it replaces, where there is one).
  bool Open(const OutputTarget& target, mode_t newMode, std::string& error);
  bool Write(const uint8_t* data, size_t count, std::string& error);
  // Ends the output: a new file gets its mode, reaches the disk and is renamed over the file it
  // replaces; a FIFO or device is closed.
  bool Commit(std::string& error);

 private:
  OutputTarget target_;
  mode_t newMode_ = 0;
  int fd_ = -1;
  std::string temporary_;  // the new file beside a file replaced, until it is renamed
};
