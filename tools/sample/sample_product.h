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

// A small MS-DOS program that says where the product would start: VL.EXE of the MS-DOS sample
// product, so that the keys the installer leaves for the command interpreter run something
// harmless.
std::string SampleDosProgram();

struct SampleProduct {
  std::vector<int32_t> sizes = Release2208Sizes();  // 20 of them
  SampleContents contents = SampleContents::kText;
  // When not empty, what VL.EXE holds in place of generated contents: the program, zero-filled
  // to VL.EXE's size (a longer program is kept whole).
  std::string program;
};

// Writes the 20 files into dir (made when missing) under the names of the BuiltInFileTable
// (VL.EXE ... VLHELP.IDX), replacing what is there. False, with the path and the reason in error,
// when one cannot be written.
bool WriteSampleProduct(const std::string& dir, const SampleProduct& product, std::string& error);
