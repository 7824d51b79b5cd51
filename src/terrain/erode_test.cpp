#include "terrain/erode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "core/memory.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "testing/recording_progress.h"

namespace zelvo {
namespace {

// A map of sections of `section` points that fill the grid, from `seed`, as a run makes it.
void MakeMap(HeightGrid& grid, uint32_t seed, uint32_t section, bool sea, bool hwrap, bool vwrap) {
  const uint32_t w = (grid.Width() - 1) / section, h = (grid.Height() - 1) / section;
  Random random;
  random.Reseed(seed);
  SeedLattice(grid, random, w, h, section, 0.0f, sea, sea);
  CopyWrappedEdges(grid, w, h, section, {hwrap, vwrap});
  Generate(grid, random, section, 0.55f, 0.55f, {hwrap, vwrap}, SilentProgress());
}

// The water of `grid` as Erode routes it: the flood with the next float up on a copy, and the
// drainage areas.
struct Water {
  Water(const HeightGrid& grid, GridEdges edges = {})
      : flood(grid.Width(), grid.Height(), edges), area(grid.Width(), grid.Height()) {
    HeightGrid filled(grid.Width(), grid.Height());
    std::copy(grid.Data(), grid.Data() + grid.Count(), filled.Data());
    EXPECT_TRUE(FloodHeights(filled, FillMode::kNextFloatUp, 1, flood, SilentProgress()));
    CountAreas(flood, area);
  }
  Flood flood;
  Raster<uint32_t> area;
};

std::vector<uint32_t> Bits(const HeightGrid& grid) {
  std::vector<uint32_t> bits;
  for (size_t i = 0; i < grid.Count(); ++i) bits.push_back(std::bit_cast<uint32_t>(grid.Data()[i]));
  return bits;
}

// A valley: a plane falling 0.004 a row towards the sea in the last row, whose sides rise 0.01 a
// column away from the middle column, so that the water of the whole plane gathers there.
void MakeValley(HeightGrid& grid) {
  const uint32_t middle = grid.Width() / 2;
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) {
      const double side = 0.01 * (x > middle ? x - middle : middle - x);
      grid.At(x, y) = y + 1 == grid.Height()
                          ? -0.5f
                          : static_cast<float>(0.004 * (grid.Height() - 1 - y) + side);
    }
  }
}

TEST(ErodeTest, StreamPowerCutsWhereTheWaterGathers) {
  HeightGrid grid(21, 30);
  MakeValley(grid);
  const Water water(grid);
  HeightGrid before(21, 30);
  std::copy(grid.Data(), grid.Data() + grid.Count(), before.Data());
  ApplyStreamPower(grid, water.flood, water.area, 0.05);
  for (uint32_t y = 1; y + 2 < grid.Height(); ++y) {
    // The middle column drains everything above it and loses most; every point loses something
    // and stays above its own receiver; the row's lowest point is still the middle.
    const double middleCut = before.At(10, y) - grid.At(10, y);
    for (uint32_t x = 1; x + 1 < grid.Width(); ++x) {
      EXPECT_LT(grid.At(x, y), before.At(x, y)) << x << "," << y;
      const uint32_t r = water.flood.Receiver(x + y * grid.Width());
      EXPECT_GT(grid.At(x, y), grid.Data()[r]) << x << "," << y;
      // Near the crest no water has gathered yet; beside the channel the sides follow it down.
      if (y < 10 || (x > 7 && x < 13)) continue;
      EXPECT_GT(middleCut, 2 * (before.At(x, y) - grid.At(x, y))) << x << "," << y;
      EXPECT_GT(grid.At(x, y), grid.At(10, y)) << x << "," << y;
    }
  }
  // Outlets on the edges that do not wrap keep their height; the sea is untouched.
  for (uint32_t x = 0; x < grid.Width(); ++x) {
    EXPECT_EQ(grid.At(x, 0), before.At(x, 0)) << x;
    EXPECT_EQ(grid.At(x, 29), -0.5f) << x;
  }
}

TEST(ErodeTest, StreamPowerFollowsTheLaw) {
  // Beside the coast the receiver is the sea, whose level counts as 0, so one implicit step
  // gives exactly h / (1 + K sqrt(A) / distance): A the points drained, distance 1 or sqrt 2.
  HeightGrid grid(21, 30);
  MakeValley(grid);
  const Water water(grid);
  const float middle = grid.At(10, 28);
  const float side = grid.At(3, 28);
  const uint32_t middleArea = water.area.Data()[10 + 28 * 21];
  const uint32_t sideArea = water.area.Data()[3 + 28 * 21];
  const bool sideDiagonal = water.flood.Receiver(3 + 28 * 21) != 3 + 29 * 21;
  EXPECT_GT(middleArea, 19u * 28u / 2);  // most of the plane (its edges are outlets)
  EXPECT_EQ(water.flood.Receiver(10 + 28 * 21), 10u + 29u * 21u);
  ApplyStreamPower(grid, water.flood, water.area, 0.5);
  EXPECT_FLOAT_EQ(grid.At(10, 28),
                  middle / (1.0 + 0.5 * std::sqrt(static_cast<double>(middleArea))));
  EXPECT_FLOAT_EQ(grid.At(3, 28), side / (1.0 + 0.5 * std::sqrt(static_cast<double>(sideArea)) /
                                                    (sideDiagonal ? std::sqrt(2.0) : 1.0)));
}

TEST(ErodeTest, StreamPowerFillsABasinUpToItsRim) {
  // A pit of 0.1 in a plane that falls to the sea: the water it gathers raises it toward the
  // point it spills over, never above.
  HeightGrid grid(9, 9);
  for (uint32_t y = 0; y < 9; ++y) {
    for (uint32_t x = 0; x < 9; ++x) grid.At(x, y) = x == 8 ? -0.2f : 0.3f + 0.01f * (8 - x);
  }
  grid.At(4, 4) = 0.1f;
  const Water water(grid);
  const uint32_t rim = water.flood.Receiver(4 + 4 * 9);
  float previous = 0.1f;
  for (const double erodibility : {0.02, 0.1, 0.3}) {
    HeightGrid copy(9, 9);
    std::copy(grid.Data(), grid.Data() + grid.Count(), copy.Data());
    ApplyStreamPower(copy, water.flood, water.area, erodibility);
    EXPECT_GT(copy.At(4, 4), previous) << erodibility;  // the more water, the more fill
    EXPECT_LT(copy.At(4, 4), copy.Data()[rim]) << erodibility;
    previous = copy.At(4, 4);
  }
}

TEST(ErodeTest, ThermalErosionLeavesNoSlopeAboveTheTalus) {
  // A steep cone on land: after enough steps no drop between side neighbours exceeds the talus
  // (but for rounding), and the peak has come down.
  HeightGrid grid(33, 33);
  for (uint32_t y = 0; y < 33; ++y) {
    for (uint32_t x = 0; x < 33; ++x) {
      const double r = std::hypot(x - 16.0, y - 16.0);
      grid.At(x, y) = static_cast<float>(std::max(0.0, 1.0 - r / 12.0));
    }
  }
  const float talus = 0.02f;
  HeightGrid scratch(33, 33);
  ASSERT_TRUE(ApplyThermal(grid, talus, {}, 2, 3000, scratch));
  double steepest = 0.0;
  for (uint32_t y = 0; y < 33; ++y) {
    for (uint32_t x = 0; x + 1 < 33; ++x) {
      steepest = std::max<double>(steepest, std::fabs(grid.At(x, y) - grid.At(x + 1, y)));
      steepest = std::max<double>(steepest, std::fabs(grid.At(y, x) - grid.At(y, x + 1)));
    }
  }
  EXPECT_LE(steepest, talus * 1.001);
  EXPECT_LT(grid.At(16, 16), 0.5f);
}

TEST(ErodeTest, SameBitsOnAnyNumberOfThreads) {
  // The thread count splits rows into bands; the bits must not notice, wrapped or not.
  static const struct {
    bool sea, hwrap, vwrap;
  } cases[] = {{true, false, false}, {false, true, true}, {true, true, false}};
  for (const auto& c : cases) {
    std::vector<uint32_t> first;
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      HeightGrid grid(129, 129);
      MakeMap(grid, 5, 32, c.sea, c.hwrap, c.vwrap);
      ASSERT_TRUE(
          Erode(grid, kDefaultErosionStrength, 32, {c.hwrap, c.vwrap}, threads, SilentProgress()));
      if (first.empty()) {
        first = Bits(grid);
      } else {
        EXPECT_EQ(Bits(grid), first) << threads << " threads, wrap " << c.hwrap << c.vwrap;
      }
    }
  }
}

TEST(ErodeTest, KeepsTheCoastAndTheSeams) {
  // Every point stays on its side of the coast and the sea keeps its bits; with wrap the last
  // column (row) still equals the first.
  static const struct {
    uint32_t seed;
    bool sea, hwrap, vwrap;
  } cases[] = {{1, true, false, false},
               {2, false, true, true},
               {3, true, true, false},
               {4, true, false, true},
               {5, false, false, false}};
  for (const auto& c : cases) {
    HeightGrid plain(129, 129);
    MakeMap(plain, c.seed, 32, c.sea, c.hwrap, c.vwrap);
    HeightGrid grid(129, 129);
    MakeMap(grid, c.seed, 32, c.sea, c.hwrap, c.vwrap);
    RecordingProgress progress;
    ASSERT_TRUE(Erode(grid, 0.25f, 32, {c.hwrap, c.vwrap}, 2, progress));
    EXPECT_EQ(progress.text, "Eroding" + std::string(10, '.') + "\n");
    size_t changed = 0;
    for (size_t i = 0; i < grid.Count(); ++i) {
      const float before = plain.Data()[i];
      const float after = grid.Data()[i];
      ASSERT_EQ(before < 0.0f, after < 0.0f) << "seed " << c.seed << " point " << i;
      if (before < 0.0f) {
        ASSERT_EQ(after, before) << "seed " << c.seed << " point " << i;
      }
      changed += after != before;
    }
    EXPECT_GT(changed, grid.Count() / 4) << "seed " << c.seed;
    for (uint32_t k = 0; k < 129; ++k) {
      if (c.hwrap) {
        ASSERT_EQ(grid.At(128, k), grid.At(0, k)) << "seed " << c.seed;
      }
      if (c.vwrap) {
        ASSERT_EQ(grid.At(k, 128), grid.At(k, 0)) << "seed " << c.seed;
      }
    }
  }
}

TEST(ErodeTest, NotANumberCountsAsSea) {
  // A NaN point keeps its bits and is where water leaves; no other point becomes NaN.
  HeightGrid grid(65, 65);
  MakeMap(grid, 7, 32, true, false, false);
  grid.At(40, 30) = std::numeric_limits<float>::quiet_NaN();
  ASSERT_TRUE(Erode(grid, kDefaultErosionStrength, 32, {}, 2, SilentProgress()));
  for (uint32_t y = 0; y < 65; ++y) {
    for (uint32_t x = 0; x < 65; ++x) {
      EXPECT_EQ(std::isnan(grid.At(x, y)), x == 40 && y == 30) << x << "," << y;
    }
  }
}

TEST(ErodeTest, WithoutMemoryItSaysSo) {
  // Its working grids cannot be had: false, not an exception.
  HeightGrid grid(129, 129);
  MakeMap(grid, 3, 32, true, false, false);
  SetAllocationLimit(16384);
  const bool eroded = Erode(grid, kDefaultErosionStrength, 32, {}, 2, SilentProgress());
  SetAllocationLimit(UINT64_MAX);
  EXPECT_FALSE(eroded);
}

TEST(ErodeTest, RaisesOlsensScoreOnEverySeed) {
  // Eroded land has flat valley floors and steep sides: the spread of its steepest drops over
  // their mean rises by a quarter at least. Maps of 2 x 2 default sections, for time.
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    HeightGrid grid(513, 513);
    MakeMap(grid, seed, 256, true, false, false);
    const double before = ErosionScore(grid, {});
    ASSERT_TRUE(Erode(grid, kDefaultErosionStrength, 256, {}, 2, SilentProgress()));
    EXPECT_GE(ErosionScore(grid, {}), 1.25 * before) << "seed " << seed;
  }
}

TEST(ErodeTest, ErodesAlikeAtEverySectionSize) {
  // A map of smaller sections is the same land on a coarser grid (its plain heights are those of
  // the default map at every 256/S-th point), a preview of it, and must erode alike. Over a few
  // default maps (4 x 4 sections): Olsen's score rises within a quarter of its rise at sections of
  // 256, and the land loses on average, at the same places, from 0.8 to `lowering` times what the
  // default map loses (a coarser grid loses a little more). With one erodibility and one talus
  // angle a section at every size, sections of 64 rose a third as much and lost 2.2 times as much.
  static const struct {
    uint32_t section;
    double lowering;
  } cases[] = {{32, 2.2}, {64, 1.45}, {128, 1.2}};
  constexpr int kCases = sizeof cases / sizeof cases[0];
  double usualRise = 0.0, usualLoss[kCases] = {}, rise[kCases] = {}, loss[kCases] = {};
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    HeightGrid plain(1025, 1025), usual(1025, 1025);
    MakeMap(plain, seed, 256, true, false, false);
    MakeMap(usual, seed, 256, true, false, false);
    ASSERT_TRUE(Erode(usual, kDefaultErosionStrength, 256, {}, 2, SilentProgress()));
    usualRise += ErosionScore(usual, {}) / ErosionScore(plain, {}) - 1.0;
    for (int k = 0; k < kCases; ++k) {
      const uint32_t section = cases[k].section, stride = 256 / section;
      HeightGrid grid(4 * section + 1, 4 * section + 1);
      MakeMap(grid, seed, section, true, false, false);
      const double before = ErosionScore(grid, {});
      HeightGrid eroded(4 * section + 1, 4 * section + 1);
      std::copy(grid.Data(), grid.Data() + grid.Count(), eroded.Data());
      ASSERT_TRUE(Erode(eroded, kDefaultErosionStrength, section, {}, 2, SilentProgress()));
      rise[k] += ErosionScore(eroded, {}) / before - 1.0;
      for (uint32_t y = 0; y < grid.Height(); ++y) {
        for (uint32_t x = 0; x < grid.Width(); ++x) {
          ASSERT_EQ(grid.At(x, y), plain.At(x * stride, y * stride))
              << section << ": " << x << "," << y;
          if (!(grid.At(x, y) >= 0.0f)) continue;
          loss[k] += grid.At(x, y) - eroded.At(x, y);
          usualLoss[k] += plain.At(x * stride, y * stride) - usual.At(x * stride, y * stride);
        }
      }
    }
  }
  EXPECT_GT(usualRise / 3.0, 0.3);
  for (int k = 0; k < kCases; ++k) {
    EXPECT_NEAR(rise[k] / usualRise, 1.0, 0.25) << "sections of " << cases[k].section << ": rise "
                                                << rise[k] / 3.0 << ", at 256 " << usualRise / 3.0;
    EXPECT_GE(loss[k] / usualLoss[k], 0.8) << "sections of " << cases[k].section;
    EXPECT_LE(loss[k] / usualLoss[k], cases[k].lowering) << "sections of " << cases[k].section;
  }
}

TEST(ErodeTest, ScoreOfSimpleGrids) {
  // Flat land scores 0 and so does a plane, whose drops are all equal; a flat plain cut by one
  // cliff, its drops mostly 0 and a few large, scores high.
  HeightGrid grid(8, 8);
  std::fill(grid.Data(), grid.Data() + grid.Count(), 0.5f);
  EXPECT_EQ(ErosionScore(grid, {}), 0.0);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) grid.At(x, y) = 0.1f * x;
  }
  EXPECT_NEAR(ErosionScore(grid, {}), 0.0, 1e-6);
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) grid.At(x, y) = x < 4 ? 0.25f : 0.75f;
  }
  // 16 of 64 points drop 0.5, the rest 0: mean 0.125, deviation sqrt(3) x 0.125.
  EXPECT_NEAR(ErosionScore(grid, {}), std::sqrt(3.0), 1e-9);
}

TEST(ErodeTest, StepsFollowTheStrength) {
  EXPECT_EQ(ErosionSteps(kDefaultErosionStrength), 20u);
  EXPECT_EQ(ErosionSteps(kMinErosionStrength), 2u);
  EXPECT_EQ(ErosionSteps(kMaxErosionStrength), 80u);
  EXPECT_EQ(ErosionSteps(0.01f), 1u);
}

}  // namespace
}  // namespace zelvo
