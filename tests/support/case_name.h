// Names each instance of a parameterised test after its case: a table of cases, each with a
// `name` of letters, digits and underscores, becomes one test a case, which CTest runs side by
// side with the others.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <class Case>
struct CaseName {
  std::string operator()(const testing::TestParamInfo<Case>& info) const { return info.param.name; }
};
