// Releases made at test time: 20 product files with generated contents, and a release built from
// them by the real velomar-release (VELOMAR_BINARY_DIR "/tools/velomar-release").
//
//   TempFolder work;
//   const std::string release = BuildTestRelease(work.path());  // sizes of release 2208
//   ... ProductBytes(5, Release2208Sizes()[4]) is what VL03.158 must hold once extracted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/release_2208.h"  // kRelease2208Length: 2,184,980 bytes
#include "support/host_files.h"

// The sizes of the 20 files of release 2208, in the order of the BuiltInFileTable.
const std::vector<int32_t>& Release2208Sizes();

// The generated contents of product file entry (1-20) of the given size: every byte value
// appears, no two entries alike, the same bytes on every call.
std::vector<uint8_t> ProductBytes(int entry, int32_t size);

// Writes the 20 product files of the given sizes into the existing folder dir under the names of
// the BuiltInFileTable (VL.EXE ... VLHELP.IDX).
void WriteProductFiles(const std::string& dir,
                       const std::vector<int32_t>& sizes = Release2208Sizes());

// What a run of velomar-release gave: exit code (-1 when it did not run or end normally) and
// what it wrote to standard output and standard error.
struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs program with args (no shell involved) in the folder cwd (the current one when empty),
// with the variables of env ("NAME=value") set on top of this process's environment.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, const std::string& cwd = "");
// Runs velomar-release with args.
ToolRun RunReleaseTool(const std::vector<std::string>& args);

// Writes the product files into dir + "/product" and builds dir + "/VL2208SL.EXE" from them;
// the executable part is exe, or the host launcher when exe is empty. Returns the release's
// path, or an empty string (after ADD_FAILURE) when the build failed.
std::string BuildTestRelease(const std::string& dir,
                             const std::vector<int32_t>& sizes = Release2208Sizes(),
                             const std::string& exe = "");
