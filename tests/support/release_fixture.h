// Releases made at test time by the maker of the sample releases (tools/sample): 20 product files
// with generated contents, and a release built from them by the real velomar-release
// (VELOMAR_BINARY_DIR "/tools/velomar-release").
//
//   TempFolder work;
//   const std::string release = BuildTestRelease(work.path());  // sizes of release 2208
//   ... ProductBytes(5, Release2208Sizes()[4]) is what VL03.158 must hold once extracted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/release_2208.h"  // kRelease2208Length: 2,184,980 bytes
#include "sample/process_run.h"
#include "sample/sample_product.h"  // Release2208Sizes()
#include "sample/sample_release.h"
#include "support/host_files.h"

// The generated contents of product file entry (1-20) of the given size: every byte value
// appears, no two entries alike, the same bytes on every call.
std::vector<uint8_t> ProductBytes(int entry, int32_t size);

// Writes the 20 product files of the given sizes into the existing folder dir under the names of
// the BuiltInFileTable (VL.EXE ... VLHELP.IDX).
void WriteProductFiles(const std::string& dir,
                       const std::vector<int32_t>& sizes = Release2208Sizes());

// What a run of velomar-release gave: exit code (-1 when it did not run or end normally) and
// what it wrote to standard output and standard error.
using ToolRun = ProcessRun;
// RunProcess (sample/process_run.h), and a failure of the test when program cannot be run at
// all.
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
// The same release with its distribution archive dir + "/VL2208SL.ZIP" beside it, zipped and
// stamped. Returns the archive's path, or an empty string (after ADD_FAILURE).
std::string BuildTestArchive(const std::string& dir,
                             const std::vector<int32_t>& sizes = Release2208Sizes());

// What those two make, to be told more (another VL.EXE, another executable part, the archive):
// the product files of ProductBytes in dir + "/product", the release and any archive in dir.
SampleRelease TestRelease(const std::string& dir,
                          const std::vector<int32_t>& sizes = Release2208Sizes());
// Makes it with the real velomar-release; false after ADD_FAILURE when a step failed.
bool MakeTestRelease(const SampleRelease& sample);
