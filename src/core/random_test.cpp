#include "core/random.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace zelvo {
namespace {

TEST(RandomTest, SequencesForKnownSeeds) {
  static const struct {
    uint32_t seed;
    std::vector<int> draws;
  } cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
      {static_cast<uint32_t>(-1), {35, 29739, 3374, 11141, 31308}},
  };
  for (const auto& c : cases) {
    Random random;
    random.Reseed(c.seed);
    for (size_t i = 0; i < c.draws.size(); ++i) {
      EXPECT_EQ(random.Next(), c.draws[i]) << "seed " << c.seed << " draw " << i;
    }
    // Reseeding restarts the same sequence.
    random.Reseed(c.seed);
    EXPECT_EQ(random.Next(), c.draws[0]) << "seed " << c.seed;
  }
}

// Skipping n draws leaves the source where n draws would, for counts that set every bit position
// and for the whole period, after which the sequence repeats.
TEST(RandomTest, SkipLandsWhereTheDrawsWould) {
  static const uint32_t counts[] = {0, 1, 2, 3, 7, 64, 1000, 65537, 1u << 20, 3000001};
  for (const uint32_t seed : {0u, 1u, 37u, 0xFFFFFFFFu}) {
    for (const uint32_t n : counts) {
      Random stepped, skipped;
      stepped.Reseed(seed);
      skipped.Reseed(seed);
      for (uint32_t i = 0; i < n; ++i) stepped.Next();
      skipped.Skip(n);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(skipped.Next(), stepped.Next()) << seed << " " << n;
    }
    // Skips add up, modulo the period of 2^32 draws.
    Random once, twice, whole;
    once.Reseed(seed);
    twice.Reseed(seed);
    whole.Reseed(seed);
    once.Skip(0x89ABCDEFu);
    twice.Skip(0x80000000u);
    twice.Skip(0x09ABCDEFu);
    whole.Skip(0xFFFFFFFFu);
    whole.Next();  // 2^32 draws in all: back at the start
    Random start;
    start.Reseed(seed);
    EXPECT_EQ(once.Next(), twice.Next()) << seed;
    EXPECT_EQ(whole.Next(), start.Next()) << seed;
  }
}

// A source reseeded with 1 and advanced until its next raw draw is `wanted`.
Random SourceBefore(int wanted) {
  Random random;
  random.Reseed(1);
  for (;;) {
    Random probe = random;
    if (probe.Next() == wanted) return random;
    random.Next();
  }
}

TEST(RandomTest, RangeRoundsOnlyTheResult) {
  const float s = std::bit_cast<float>(0x3F0CCCCDu);  // the float nearest 0.55
  static const struct {
    int draw;
    float low, high;
    uint32_t bits;
  } cases[] = {
      {41, -1.0f, -0.5f, std::bit_cast<uint32_t>(-0.9993743896484375f)},
      // Rounding the product and the sum to float would give 0x3D8F34D0.
      {18467, -s, s, 0x3D8F34CDu},
      // The span needs 79 bits: with the span, product and sum each rounded to double the
      // result is 0xB3C31C34; worked out in a wider type and rounded once, 0xB3C31C33.
      {26624, -0x1.04259ap-21f, 0x1.8e01fep-76f, 0xB3C31C34u},
  };
  for (const auto& c : cases) {
    Random random = SourceBefore(c.draw);
    EXPECT_EQ(std::bit_cast<uint32_t>(RandomRange(random, c.low, c.high)), c.bits)
        << "draw " << c.draw;
  }
}

TEST(RandomTest, RangeEnds) {
  // A raw draw of 0 gives low exactly; 32767 the largest value, high - span / 32768.
  Random zero = SourceBefore(0);
  EXPECT_EQ(RandomRange(zero, -1.0f, -0.5f), -1.0f);
  Random top = SourceBefore(32767);
  EXPECT_EQ(RandomRange(top, -1.0f, -0.5f), -0.5000152587890625f);
}

}  // namespace
}  // namespace zelvo
