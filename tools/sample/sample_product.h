// The 20 product files of a sample release, made of the table of release 2208
// (payload/release_2208.h): every demo, the browser page, the benchmarks and the tests install
// files made here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The sizes of the 20 files of release 2208, in the order of the BuiltInFileTable.
const std::vector<int32_t>& Release2208Sizes();

enum class SampleContents {
  kText,    // decimal numbers, one a line: an archive packs them as it would the real product
  kVaried,  // every byte value, no two entries alike: what a test compares byte for byte
};

// The contents of product file entry (1-20) of the given size, the same bytes on every call.
std::vector<uint8_t> SampleFileBytes(int entry, int32_t size, SampleContents contents);

// VL.EXE of every sample product (sample_vl_image.h): a small MS-DOS program of release 2208's
// length that says what it is and whose "VL EXPORT file" writes a configuration, so that the
// product that COMMAND.COM starts after a fresh install and the upgrade's export really run.
std::string SampleVlProgram();

struct SampleProduct {
  std::vector<int32_t> sizes = Release2208Sizes();  // 20 of them
  SampleContents contents = SampleContents::kText;
  // What VL.EXE holds, zero-filled to VL.EXE's size (a longer program is kept whole): the
  // sample's program, another one, or when empty generated contents like the other 19 files.
  std::string program = SampleVlProgram();
};

// Writes the 20 files into dir (made when missing) under the names of the BuiltInFileTable
// (VL.EXE ... VLHELP.IDX), replacing what is there. False, with the path and the reason in error,
// when one cannot be written.
bool WriteSampleProduct(const std::string& dir, const SampleProduct& product, std::string& error);
