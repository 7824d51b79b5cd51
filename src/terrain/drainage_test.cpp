#include "terrain/drainage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "testing/lakes.h"
#include "testing/recording_progress.h"

namespace zelvo {
namespace {

void Load(HeightGrid& grid, const std::vector<std::vector<float>>& rows) {
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) grid.At(x, y) = rows[y][x];
  }
}

// A valley between walls, draining west to the sea through a lake at (4, 1); the map wraps top to
// bottom (the last row repeats the first), so that its walls drain into the valley.
void LoadValley(HeightGrid& grid) {
  constexpr float S = -1.0f;
  Load(grid, {{S, .9f, .9f, .9f, .9f, .9f, .9f},
              {S, .01f, .03f, .05f, .04f, .052f, .9f},
              {S, .9f, .9f, .9f, .9f, .9f, .9f},
              {S, .9f, .9f, .9f, .9f, .9f, .9f}});
}

// The valley, every point a river (a threshold of 1), its lake filled rather than breached: each
// bed is carved by 0.004 x the square root of its area, but never from land into the sea, nor below
// the point it drains to, which only the lake can be; the lake keeps its level.
TEST(RouteWaterTest, CarvesBedsBelowTheirBanks) {
  HeightGrid grid(7, 4);
  LoadValley(grid);
  Drainage drainage(7, 4, {false, true}, 1);
  drainage.breach = {};
  ASSERT_TRUE(RouteWater(grid, drainage, 1, SilentProgress()));
  // The east edge is an outlet. Along the middle row the areas are, from the east: (5, 1) drains
  // itself and the wall points above and below it: 3; the lake (4, 1) adds itself and its wall
  // points: 6; then 9, 12, and 13 (the walls beside the sea drain into it).
  static const struct {
    uint32_t x;
    uint32_t area;
    float written;
  } cases[] = {
      {1, 13, 0.0f},  // 0.01 - 0.0144 would be sea
      {2, 12, static_cast<float>(.03f - kBedDepth * std::sqrt(12.0))},
      {3, 9, static_cast<float>(.05f - kBedDepth * std::sqrt(9.0))},
      {4, 6, .05f},  // the lake, filled from 0.04 to its spill level, not carved
      {5, 3, .05f},  // 0.052 - 0.0069 would be below the lake it drains to
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drainage.area.At(c.x, 1), c.area) << c.x;
    EXPECT_EQ(grid.At(c.x, 1), c.written) << c.x;
  }
  EXPECT_EQ(drainage.flood.flow.At(4, 1), 0 | kFilled | kLake);  // west, a lake
}

// A filled depression holds a lake when it spills into a river: the valley's lake, not breached,
// spills to (3, 1), which drains 9 points.
TEST(RouteWaterTest, DepressionsHoldLakesWhenTheySpillIntoARiver) {
  static const struct {
    uint32_t riverArea;
    bool lake;
  } cases[] = {{1, true}, {9, true}, {10, false}, {300, false}};
  for (const auto& c : cases) {
    HeightGrid grid(7, 4);
    LoadValley(grid);
    Drainage drainage(7, 4, {false, true}, c.riverArea);
    drainage.breach = {};
    ASSERT_TRUE(RouteWater(grid, drainage, 1, SilentProgress()));
    EXPECT_EQ(drainage.flood.flow.At(4, 1), 0 | kFilled | (c.lake ? kLake : 0)) << c.riverArea;
    EXPECT_EQ(grid.At(4, 1), .05f) << c.riverArea;  // flat at its spill level either way
  }
}

// The valley's hollow at (4, 1), 0.04, with its west rim (3, 1) at 0.05 is 0.01 deep: breached,
// it drains west through the cut rim as a river does, and holds no lake. With the rim at 0.08
// the cut would be 0.04 deep, deeper than /rivers cuts: the hollow is filled to the rim and holds
// a lake, which spills into the river at (3, 1).
TEST(RouteWaterTest, ShallowHollowsAreBreachedDeepOnesHoldLakes) {
  static const struct {
    float rim;
    float written;
    uint8_t flow;
  } cases[] = {{.05f, .04f, 0}, {.08f, .08f, 0 | kFilled | kLake}};
  for (const auto& c : cases) {
    HeightGrid grid(7, 4);
    LoadValley(grid);
    grid.At(3, 1) = c.rim;
    Drainage drainage(7, 4, {false, true}, 9);
    RecordingProgress progress;
    ASSERT_TRUE(RouteWater(grid, drainage, 1, progress)) << c.rim;
    EXPECT_EQ(
        progress.text,
        "Breaching depressions........\nFilling depressions........\nRouting water........\n");
    EXPECT_EQ(grid.At(4, 1), c.written) << c.rim;
    EXPECT_EQ(drainage.flood.flow.At(4, 1), c.flow) << c.rim;
    EXPECT_LT(grid.At(3, 1), grid.At(4, 1)) << c.rim;
    EXPECT_EQ(drainage.breached.breached, c.flow == 0 ? 1u : 0u) << c.rim;
  }
}

// --- The water of real maps -------------------------------------------------------------------

struct RealMap {
  uint32_t seed, w, h, section;
  bool hwrap, vwrap, sea;
  uint32_t riverArea;
};

void MakeMap(HeightGrid& grid, const RealMap& m) {
  Random random;
  random.Reseed(m.seed);
  SeedLattice(grid, random, m.w, m.h, m.section, 0.0f, m.sea, m.sea);
  CopyWrappedEdges(grid, m.w, m.h, m.section, {m.hwrap, m.vwrap});
  Generate(grid, random, m.section, 0.55f, 0.55f, {m.hwrap, m.vwrap}, SilentProgress());
}

std::string Describe(const RealMap& m) {
  return "seed " + std::to_string(m.seed) + ", " + std::to_string(m.w) + "x" + std::to_string(m.h) +
         " of " + std::to_string(m.section) + (m.hwrap ? " hwrap" : "") +
         (m.vwrap ? " vwrap" : "") + (m.sea ? " sea" : " nosea") + ", rivers from " +
         std::to_string(m.riverArea);
}

const RealMap kRealMaps[] = {
    {1, 4, 4, 64, false, false, true, 200},   {2, 4, 4, 256, false, false, true, 2000},
    {3, 6, 3, 32, true, true, false, 50},     {4, 3, 5, 64, true, false, true, 100},
    {5, 2, 2, 128, false, false, false, 300}, {6, 3, 3, 16, false, true, false, 10},
};

// On real maps of several sizes, seeds and edges: the same bits on one thread and on three, the
// written heights hold no depression (a second filling raises nothing), every point's water reaches
// an outlet without climbing, each lake is flat, the sea is left as it was and the land stays land,
// and a wrapped map's repeated column and row equal the first.
TEST(RouteWaterTest, RealMapsDrainEverywhere) {
  for (const RealMap& m : kRealMaps) {
    const std::string name = Describe(m);
    const uint32_t width = m.w * m.section + 1;
    const uint32_t height = m.h * m.section + 1;
    const GridEdges edges{m.hwrap, m.vwrap};
    HeightGrid grid(width, height);
    MakeMap(grid, m);
    std::vector<float> original(grid.Data(), grid.Data() + grid.Count());
    Drainage drainage(width, height, edges, m.riverArea);
    RecordingProgress progress;
    ASSERT_TRUE(RouteWater(grid, drainage, 1, progress)) << name;
    EXPECT_EQ(progress.text,
              "Breaching depressions........\nFilling depressions........\nRouting water........\n")
        << name;

    // The same bits on several threads.
    HeightGrid threaded(width, height);
    MakeMap(threaded, m);
    Drainage threadedDrainage(width, height, edges, m.riverArea);
    ASSERT_TRUE(RouteWater(threaded, threadedDrainage, 3, SilentProgress())) << name;
    EXPECT_EQ(std::memcmp(threaded.Data(), grid.Data(), grid.Count() * sizeof(float)), 0) << name;
    EXPECT_EQ(
        std::memcmp(threadedDrainage.flood.flow.Data(), drainage.flood.flow.Data(), grid.Count()),
        0)
        << name;

    // No depression: filling the written heights again changes no bit.
    HeightGrid again(width, height);
    std::memcpy(again.Data(), grid.Data(), grid.Count() * sizeof(float));
    Flood flood(width, height, edges);
    ASSERT_TRUE(FloodHeights(again, FillMode::kFlatLakes, 1, flood, SilentProgress())) << name;
    EXPECT_EQ(std::memcmp(again.Data(), grid.Data(), grid.Count() * sizeof(float)), 0) << name;
    const Raster<uint8_t>& flow = drainage.flood.flow;
    const WrappedGrid& ring = drainage.flood.grid;

    size_t rivers = 0, lakes = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const size_t p = x + size_t{y} * width;
        const float z = grid.At(x, y);
        if (original[p] < 0.0f) {
          ASSERT_EQ(std::bit_cast<uint32_t>(z), std::bit_cast<uint32_t>(original[p])) << name;
          ASSERT_EQ(flow.At(x, y) & kDirectionMask, kOutlet) << name;
        } else {
          ASSERT_GE(z, 0.0f) << name << " at " << x << "," << y;
        }
        const bool lake = (flow.At(x, y) & kLake) != 0;
        lakes += lake;
        rivers += !lake && drainage.area.At(x, y) >= m.riverArea && original[p] >= 0.0f;
        // Downstream, within as many steps as there are points, to an outlet, never climbing;
        // within a lake, at the lake's one level.
        // A repeated point drains as the point it repeats.
        uint32_t at = (x < ring.Columns() ? x : 0) + (y < ring.Rows() ? y : 0) * width;
        size_t steps = 0;
        for (uint32_t next; (next = drainage.flood.Receiver(at)) != WrappedGrid::kNone; at = next) {
          ASSERT_LE(grid.Data()[next], grid.Data()[at]) << name << " from " << x << "," << y;
          if ((flow.Data()[at] & flow.Data()[next] & kFilled) != 0) {
            ASSERT_EQ(grid.Data()[next], grid.Data()[at]) << name << " lake at " << at;
          }
          ASSERT_LT(++steps, grid.Count()) << name << " cycle from " << x << "," << y;
        }
      }
    }
    EXPECT_GT(rivers, 0u) << name;
    EXPECT_GT(lakes, 0u) << name;
    // Lakes are flat: two lake points side by side share their level.
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x + 1 < width; ++x) {
        if ((flow.At(x, y) & flow.At(x + 1, y) & kFilled) != 0) {
          ASSERT_EQ(grid.At(x, y), grid.At(x + 1, y)) << name << " at " << x << "," << y;
        }
      }
    }
    if (m.hwrap) {
      for (uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(grid.At(0, y), grid.At(width - 1, y)) << name;
        ASSERT_EQ(flow.At(0, y), flow.At(width - 1, y)) << name;
        ASSERT_EQ(drainage.area.At(0, y), drainage.area.At(width - 1, y)) << name;
      }
    }
    if (m.vwrap) {
      for (uint32_t x = 0; x < width; ++x) {
        ASSERT_EQ(grid.At(x, 0), grid.At(x, height - 1)) << name;
        ASSERT_EQ(flow.At(x, 0), flow.At(x, height - 1)) << name;
      }
    }
  }
}

// Default maps of 1025 x 1025 points (rivers from 300), before breaching and as /rivers makes
// them: at most a tenth of the lakes are left, and the largest lake before is still a lake, at
// least half as large. (bench/lakes.cpp prints the counts for more seeds.)
TEST(RouteWaterTest, DefaultMapsKeepTheirBasinsAndLoseTheirPuddles) {
  for (uint32_t seed : {1u, 37u}) {
    const RealMap m{seed, 4, 4, 256, false, false, true, kDefaultRiverArea};
    HeightGrid terrain(1025, 1025), grid(1025, 1025);
    MakeMap(terrain, m);
    testing::Lakes lakes[2];
    for (int breached = 0; breached < 2; ++breached) {
      std::memcpy(grid.Data(), terrain.Data(), grid.Count() * sizeof(float));
      Drainage drainage(1025, 1025, {}, m.riverArea);
      if (breached == 0) drainage.breach = {};
      ASSERT_TRUE(RouteWater(grid, drainage, 1, SilentProgress())) << seed;
      lakes[breached] = testing::FindLakes(drainage);
    }
    EXPECT_GT(lakes[0].sizes.size(), 1000u) << seed;
    EXPECT_LE(lakes[1].sizes.size() * 10, lakes[0].sizes.size()) << seed;
    EXPECT_GE(testing::LakeLeft(lakes[0], lakes[0].LargestNumber(), lakes[1]) * 2,
              lakes[0].Largest())
        << seed;
  }
}

}  // namespace
}  // namespace zelvo
