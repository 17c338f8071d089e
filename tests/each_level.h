// SPDX-License-Identifier: MIT
// Tests run once for each instruction-set level built into the core. A
// level this processor cannot run is skipped, and the test says so.
#ifndef BUKVOPLET_TESTS_EACH_LEVEL_H
#define BUKVOPLET_TESTS_EACH_LEVEL_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernels.h"

namespace testing_levels {

using bukvoplet::detail::Kernels;

inline std::vector<const Kernels*> Levels() {
  const auto all = bukvoplet::detail::AllLevels();
  return {all.begin(), all.end()};
}

inline const Kernels& Scalar() { return *bukvoplet::detail::LevelNamed("scalar"); }

class EachLevel : public ::testing::TestWithParam<const Kernels*> {
 protected:
  void SetUp() override {
    const auto missing = bukvoplet::detail::MissingFeatures(level());
    if (!missing.empty()) {
      std::string names;
      for (const std::string_view m : missing) {
        if (!names.empty()) names += ", ";
        names += m;
      }
      GTEST_SKIP() << "not run: this processor has no " << names << " for level " << level().name;
    }
  }
  const Kernels& level() const { return *GetParam(); }
};

inline std::string LevelName(const ::testing::TestParamInfo<const Kernels*>& info) {
  return std::string(info.param->name);
}

}  // namespace testing_levels

#define INSTANTIATE_FOR_EACH_LEVEL(suite)                                                \
  INSTANTIATE_TEST_SUITE_P(Levels, suite, ::testing::ValuesIn(testing_levels::Levels()), \
                           testing_levels::LevelName)

#endif
