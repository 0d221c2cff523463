// The host installer's numeric settings (platform/host/host_settings.h): what a value reads as,
// the free space limit of each drive, the line that start-up refuses with, and the free space
// that a drive reports under a limit.
#include "platform/host/host_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "tests/platform/dos_temp_drive.h"

namespace {

const char kVariable[] = "VELOMAR_FREE_C";

// Every VELOMAR_FREE_x unset for the length of a test, and put back afterwards.
class NoFreeSpaceLimits : public testing::Test {
 protected:
  void SetUp() override {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      names_.push_back(std::string("VELOMAR_FREE_") + letter);
      kept_.push_back(std::make_unique<ScopedEnv>(names_.back().c_str()));
      unsetenv(names_.back().c_str());
    }
  }
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<ScopedEnv>> kept_;
};

using HostSettings = NoFreeSpaceLimits;

TEST_F(HostSettings, ValueReadAsANumberOrRefused) {
  const struct {
    const char* value;
    NumberSetting read;
    uint64_t number;  // for kNumber
  } cases[] = {
      {"", NumberSetting::kUnset, 0},
      {"0", NumberSetting::kNumber, 0},
      {"1000000", NumberSetting::kNumber, 1000000},
      {"0002250516", NumberSetting::kNumber, 2250516},  // leading zeros, not octal
      {"18446744073709551615", NumberSetting::kNumber, UINT64_MAX},
      {"18446744073709551616", NumberSetting::kNumber, UINT64_MAX},  // larger: as large as any
      {"99999999999999999999999999", NumberSetting::kNumber, UINT64_MAX},
      {"abc", NumberSetting::kUnreadable, 0},
      {"-1", NumberSetting::kUnreadable, 0},
      {"+5", NumberSetting::kUnreadable, 0},
      {" 5", NumberSetting::kUnreadable, 0},
      {"5 ", NumberSetting::kUnreadable, 0},
      {"1e6", NumberSetting::kUnreadable, 0},
      {"1.5", NumberSetting::kUnreadable, 0},
      {"0x10", NumberSetting::kUnreadable, 0},
      {"12k", NumberSetting::kUnreadable, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    const ScopedEnv set(kVariable, c.value);
    uint64_t number = 12345;
    EXPECT_EQ(HostNumberSetting(kVariable, number), c.read);
    if (c.read == NumberSetting::kNumber) {
      EXPECT_EQ(number, c.number);
    } else {
      EXPECT_EQ(number, 12345u) << "left alone";
    }
  }
  uint64_t number = 0;
  EXPECT_EQ(HostNumberSetting(kVariable, number), NumberSetting::kUnset) << "unset";
}

// Each letter has its own variable; a limit that cannot be read is none.
TEST_F(HostSettings, FreeSpaceLimitOfEachDrive) {
  const ScopedEnv a("VELOMAR_FREE_A", "1"), q("VELOMAR_FREE_Q", "17"), z("VELOMAR_FREE_Z", "x");
  for (int drive = 0; drive < 26; ++drive) {
    SCOPED_TRACE(drive);
    uint64_t limit = 0;
    const bool set = HostFreeSpaceLimit(drive, limit);
    EXPECT_EQ(set, drive == 0 || drive == 16);
    if (set) {
      EXPECT_EQ(limit, drive == 0 ? 1u : 17u);
    }
  }
}

TEST_F(HostSettings, FirstUnreadableSettingNamedWithItsValue) {
  EXPECT_EQ(HostUnreadableSetting(), "");
  const ScopedEnv c(kVariable, "2250516"), empty("VELOMAR_FREE_D", "");
  EXPECT_EQ(HostUnreadableSetting(), "") << "numbers and an empty value";
  const ScopedEnv q("VELOMAR_FREE_Q", "12 MB"), x("VELOMAR_FREE_X", "abc");
  EXPECT_EQ(HostUnreadableSetting(),
            "VELOMAR_FREE_Q=12 MB is not a number of bytes (digits only, as in 1000000)");
}

// A drive reports the limit where it is below the free space; what cannot be read limits nothing
// (start-up refuses it before any drive is asked).
class HostFreeSpace : public dostest::DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    unsetenv(kVariable);
  }
  const ScopedEnv kept_{kVariable};
};

TEST_F(HostFreeSpace, LimitedByTheSetting) {
  const int32_t unlimited = DosFreeSpace(3);
  ASSERT_GT(unlimited, 4096);
  {
    const ScopedEnv limit(kVariable, "4096");
    EXPECT_EQ(DosFreeSpace(3), 4096);
    EXPECT_EQ(DosFreeSpace(0), 4096) << "C: is the current drive";
  }
  {
    const ScopedEnv limit(kVariable, "0");
    EXPECT_EQ(DosFreeSpace(3), 0);
  }
  for (const char* none : {"", "abc", "99999999999999999999"}) {
    SCOPED_TRACE(none);
    const ScopedEnv limit(kVariable, none);
    // Other programs write to the same disk meanwhile: allow them a megabyte.
    EXPECT_NEAR(static_cast<double>(DosFreeSpace(3)), static_cast<double>(unlimited), 1 << 20);
  }
}

}  // namespace
