// Names for the cases of parameterised tests, so that ctest -N, the test's own name and a failure
// message name the case rather than showing its bytes. A table's case type carries its name (only
// [A-Za-z0-9_]) and prints as it:
//
//   struct Refusal {
//     const char* name;
//     ...
//     friend void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }
//   };
//   INSTANTIATE_TEST_SUITE_P(Table, ReleaseBuildRefusal, testing::ValuesIn(kRefusals), CaseName());
#pragma once

#include <gtest/gtest.h>

#include <string>

// The case's own name member.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

// The display a test runs on, given as a bool that is true for a monochrome one: "Colour" or
// "Monochrome".
struct DisplayName {
  std::string operator()(const ::testing::TestParamInfo<bool>& info) const {
    return info.param ? "Monochrome" : "Colour";
  }
};
