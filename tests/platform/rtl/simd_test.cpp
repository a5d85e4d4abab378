#include "platform/rtl/simd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TSimdLevel Lower(TSimdLevel a, TSimdLevel b) { return int(a) < int(b) ? a : b; }

// The tests set LUMEREL_ISA as they please; whatever the run was started with comes back.
class SimdLevelChoice : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("LUMEREL_ISA");
    had_ = old != nullptr;
    if (had_) saved_ = old;
  }
  void TearDown() override {
    if (had_) setenv("LUMEREL_ISA", saved_.c_str(), 1);
    else unsetenv("LUMEREL_ISA");
  }

private:
  bool had_ = false;
  std::string saved_;
};

// LUMEREL_ISA lowers the machine's best level to the one it names; a level the machine
// lacks, an unknown name or no variable leave the best.
TEST_F(SimdLevelChoice, TheVariableLowersTheMachinesBest) {
  const TSimdLevel best = MachineSimdLevel();
  struct Case {
    const char* value;  // null: unset
    TSimdLevel expected;
  };
  const Case cases[] = {
      {nullptr, best},
      {"baseline", TSimdLevel::Baseline},
      {"avx2", Lower(TSimdLevel::Avx2, best)},
      {"avx512", best},
      {"AVX2", best},
      {"", best},
      {"sse4", best},
      {"avx2 ", best},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) setenv("LUMEREL_ISA", c.value, 1);
    else unsetenv("LUMEREL_ISA");
    EXPECT_EQ(SimdLevel(), c.expected);
  }
}

TEST_F(SimdLevelChoice, NamesReadBack) {
  for (int i = 0; i < kSimdLevelCount; ++i) {
    TSimdLevel level = TSimdLevel(kSimdLevelCount - 1 - i);
    ASSERT_TRUE(ParseSimdLevel(SimdLevelName(TSimdLevel(i)), level));
    EXPECT_EQ(level, TSimdLevel(i));
  }
  TSimdLevel level = TSimdLevel::Avx2;
  EXPECT_FALSE(ParseSimdLevel(nullptr, level));
  EXPECT_FALSE(ParseSimdLevel("avx", level));
  EXPECT_EQ(level, TSimdLevel::Avx2);
  EXPECT_EQ(ForSimdLevel(TSimdLevel::Avx512, 1, 2, 3), 3);
  EXPECT_EQ(ForSimdLevel(TSimdLevel::Avx2, 1, 2, 3), 2);
  EXPECT_EQ(ForSimdLevel(TSimdLevel::Baseline, 1, 2, 3), 1);
}

// The scope sets the variable and puts back what was there before, set or not.
TEST_F(SimdLevelChoice, ScopePutsThePreviousValueBack) {
  unsetenv("LUMEREL_ISA");
  {
    const TScopedSimdLevel scope(TSimdLevel::Baseline);
    EXPECT_EQ(SimdLevel(), TSimdLevel::Baseline);
    {
      const TScopedSimdLevel inner(TSimdLevel::Avx512);
      EXPECT_STREQ(std::getenv("LUMEREL_ISA"), "avx512");
      EXPECT_EQ(SimdLevel(), MachineSimdLevel());
    }
    EXPECT_STREQ(std::getenv("LUMEREL_ISA"), "baseline");
  }
  EXPECT_EQ(std::getenv("LUMEREL_ISA"), nullptr);
  setenv("LUMEREL_ISA", "something else", 1);
  { const TScopedSimdLevel scope(TSimdLevel::Avx2); }
  EXPECT_STREQ(std::getenv("LUMEREL_ISA"), "something else");
}

}  // namespace
