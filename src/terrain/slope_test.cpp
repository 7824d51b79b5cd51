#include "terrain/slope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "testing/climate_map.h"

namespace zelvo {
namespace {

// A plane rising 0.03 a column to the east and 0.04 a row to the south, 0.05 a step: at a section
// of 200 points a step is 0.05 height units, so the slope is 1 (45 degrees) wherever the window
// lies on the plane. Beyond an edge that does not wrap the window repeats the edge point, which
// halves that axis' gradient there; across an edge that wraps, the other side's heights make
// their own slope. The sea, and NaN, count as 0. Each case names the points it checks.
TEST(SlopeTest, PlaneEdgesAndSea) {
  constexpr uint32_t kWidth = 7, kHeight = 6;
  const auto plane = [](uint32_t x, uint32_t y) { return 0.1f + 0.03f * x + 0.04f * y; };
  static const struct {
    const char* name;
    uint32_t x, y;
    double expected;  // the tangent
  } cases[] = {
      {"inside", 3, 2, 1.0},
      {"inside, another", 5, 4, 1.0},
      {"west edge: half the east gradient", 0, 2, std::sqrt(0.3 * 0.3 + 0.8 * 0.8)},
      {"north edge: half the south gradient", 3, 0, std::sqrt(0.6 * 0.6 + 0.4 * 0.4)},
      {"corner: both halved", 0, 0, 0.5},
  };
  HeightGrid grid(kWidth, kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) grid.At(x, y) = plane(x, y);
  }
  Raster<float> slope(kWidth, kHeight);
  ComputeSlope(grid, 200, {}, slope);
  for (const auto& c : cases) {
    EXPECT_NEAR(slope.At(c.x, c.y), c.expected, 1e-5) << c.name;
  }
  // Under the sea the ground is flat; the coast slopes down to it.
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < 3; ++x) grid.At(x, y) = x == 1 && y == 1 ? NAN : -0.5f - 0.1f * x;
  }
  ComputeSlope(grid, 200, {}, slope);
  EXPECT_EQ(slope.At(0, 3), 0.0f);
  EXPECT_EQ(slope.At(0, 0), 0.0f);  // beside the NaN point
  EXPECT_GT(slope.At(2, 3), 0.0f);  // beside the coast
}

// Across a wrapped edge the window takes the other side: a ridge in the first (and copied last)
// column slopes down on both sides, so its neighbours on the ring, column 1 and the column before
// the copy, slope alike and the copy has the first column's slope. Without the wrap the first
// column's window repeats it, and its slope is half its neighbour's.
TEST(SlopeTest, WrappedRidge) {
  static const struct {
    bool hwrap, vwrap;
  } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    HeightGrid grid(9, 9);
    for (uint32_t y = 0; y < 9; ++y) {
      for (uint32_t x = 0; x < 9; ++x) {
        // Distance to the ridge on the ring of 8, along the axis that wraps (x without wraps).
        const uint32_t i = c.hwrap || !c.vwrap ? x : y;
        const uint32_t ring = std::min(i % 8, 8 - i % 8);
        grid.At(x, y) = 0.5f - 0.1f * ring;
      }
    }
    Raster<float> slope(9, 9);
    ComputeSlope(grid, 80, {c.hwrap, c.vwrap}, slope, 2);
    const std::string name = std::string("wrap ") + (c.hwrap ? "h" : "") + (c.vwrap ? "v" : "");
    const bool along = c.hwrap || c.vwrap;
    for (uint32_t k = 0; k < 9; ++k) {
      const auto at = [&](uint32_t i) {
        return c.hwrap || !c.vwrap ? slope.At(i, k) : slope.At(k, i);
      };
      EXPECT_EQ(at(8), at(0)) << name << " at " << k;
      if (along) {
        EXPECT_EQ(at(0), 0.0f) << name << " at " << k;  // the ridge's top
        EXPECT_EQ(at(1), at(7)) << name << " at " << k;
        EXPECT_GT(at(1), 0.0f) << name << " at " << k;
      } else {
        EXPECT_NEAR(at(0), at(1) / 2, 1e-6) << name << " at " << k;
      }
    }
  }
}

// A generated map, wrapped both ways, on 1 and on 4 threads (bands of 64 rows or more): the same
// bits, and the copied column and row equal the first.
TEST(SlopeTest, ThreadsAndCopies) {
  const testing::ClimateMap map(37, 64, true, true);
  Raster<float> threaded(map.side, map.side);
  ComputeSlope(map.grid, 64, {true, true}, threaded, 4);
  const uint32_t last = map.side - 1;
  size_t wrong = 0;
  for (uint32_t y = 0; y < map.side; ++y) {
    for (uint32_t x = 0; x < map.side; ++x) {
      wrong += std::memcmp(&threaded.At(x, y), &map.slope.At(x, y), sizeof(float)) != 0;
    }
    wrong += threaded.At(last, y) != threaded.At(0, y);
    wrong += threaded.At(y, last) != threaded.At(y, 0);
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace zelvo
