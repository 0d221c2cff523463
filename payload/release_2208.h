// Release 2208: its 20 product files in the order of the BuiltInFileTable, each with the name the
// installer writes it under and its size in this release. The installer keeps only the names (its
// own table of output names); it takes every size from the trailer. The release tool compares a
// product folder with the sizes, and the sample releases are made of them.
#pragma once

#include <cstdint>

#include "payload/release_layout.h"

struct ReleaseFile {
  const char* name;
  int32_t size;
};

inline constexpr ReleaseFile kRelease2208Files[kEntryCount] = {
    {"VL.EXE", 5744},        {"VLUTIL.EXE", 47584},  {"VL01.158", 66240},    {"VL02.158", 10706},
    {"VL03.158", 1003878},   {"VL04.158", 51152},    {"VL05.158", 242401},   {"X00.EXE", 16607},
    {"MCFILES.ZIP", 118946}, {"MCFILES.LST", 10010}, {"PCFILES.ZIP", 531},   {"PCFILES.LST", 124},
    {"USA-EAST.COS", 28551}, {"VL-USA.TXT", 10856},  {"VL-EUR.TXT", 20908},  {"VL-AUS.TXT", 11458},
    {"VL-LIC.TXT", 8899},    {"VLNET.168", 25479},   {"VLHELP.TXT", 456690}, {"VLHELP.IDX", 1792},
};

// The whole release file: the header area, then the 20 files.
constexpr int32_t Release2208Length() {
  int32_t length = kHeaderAreaLength;
  for (const ReleaseFile& file : kRelease2208Files) length += file.size;
  return length;
}
inline constexpr int32_t kRelease2208Length = Release2208Length();
