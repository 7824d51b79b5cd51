#include "terrain/drainage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "testing/recording_progress.h"

namespace zelvo {
namespace {

// Flow codes written as the keys of a numeric keypad point: 6 east, 3 south-east, 2 south,
// 1 south-west, 4 west, 7 north-west, 8 north, 9 north-east; 'o' an outlet.
constexpr char kKeypad[] = "63214789";

char Key(uint8_t code) {
  const int direction = code & kDirectionMask;
  return direction == kOutlet ? 'o' : direction < 8 ? kKeypad[direction] : '?';
}

std::vector<std::string> Keys(const Raster<uint8_t>& flow) {
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < flow.Height(); ++y) {
    std::string row;
    for (uint32_t x = 0; x < flow.Width(); ++x) row += Key(flow.At(x, y));
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> Filled(const Raster<uint8_t>& flow) {
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < flow.Height(); ++y) {
    std::string row;
    for (uint32_t x = 0; x < flow.Width(); ++x) row += (flow.At(x, y) & kFilled) != 0 ? 'F' : '.';
    rows.push_back(row);
  }
  return rows;
}

void Load(HeightGrid& grid, const std::vector<std::vector<float>>& rows) {
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) grid.At(x, y) = rows[y][x];
  }
}

// Tiny maps worked by hand. The sea is reached first; the land beside it, the open edges, or else
// the lowest point, are reached at their own height, and from every point reached, the points
// above it. A point with a neighbour not yet reached and not above it waits; the lowest waiting
// point (of equals, the last to wait) reaches those neighbours at its height, raising the lower
// ones, and a raised point reaches its own lower neighbours at that height. Then every point
// flows down its steepest descent, or where it has none, back to the point that reached it.
TEST(FillDepressionsTest, TinyMapsWorkedByHand) {
  constexpr float S = -1.0f;  // sea
  static const struct {
    const char* name;
    GridEdges edges;
    std::vector<std::vector<float>> heights;
    std::vector<std::vector<float>> filled;
    std::vector<std::string> flow;
    std::vector<std::string> filledPoints;
    std::vector<std::vector<uint32_t>> area;  // empty: not checked
  } cases[] = {
      {"one pit, spilling east; ties go to the first direction clockwise from east",
       {},
       {{S, S, S, S, S},
        {S, .5f, .5f, .5f, S},
        {S, .5f, .1f, .3f, S},
        {S, .5f, .5f, .5f, S},
        {S, S, S, S, S}},
       {{S, S, S, S, S},
        {S, .5f, .5f, .5f, S},
        {S, .5f, .3f, .3f, S},
        {S, .5f, .5f, .5f, S},
        {S, S, S, S, S}},
       {"ooooo", "o486o", "o466o", "o226o", "ooooo"},
       {".....", ".....", "..F..", ".....", "....."},
       {{1, 1, 2, 1, 1}, {2, 1, 1, 1, 2}, {2, 1, 1, 2, 3}, {1, 1, 1, 1, 2}, {1, 2, 2, 1, 1}}},
      {"two pits in one basin, filled together to the basin's spill level",
       {},
       {{S, S, S, S, S, S, S},
        {S, .8f, .8f, .8f, .8f, .8f, S},
        {S, .8f, .1f, .4f, .2f, .6f, S},
        {S, .8f, .8f, .8f, .8f, .8f, S},
        {S, S, S, S, S, S, S}},
       {{S, S, S, S, S, S, S},
        {S, .8f, .8f, .8f, .8f, .8f, S},
        {S, .8f, .6f, .6f, .6f, .6f, S},
        {S, .8f, .8f, .8f, .8f, .8f, S},
        {S, S, S, S, S, S, S}},
       {"ooooooo", "o48886o", "o46666o", "o22226o", "ooooooo"},
       {".......", ".......", "..FFF..", ".......", "......."},
       {}},
      {"a flat plain with open edges drains to the edges, nothing raised",
       {},
       {{.5f, .5f, .5f, .5f}, {.5f, .5f, .5f, .5f}, {.5f, .5f, .5f, .5f}},
       {{.5f, .5f, .5f, .5f}, {.5f, .5f, .5f, .5f}, {.5f, .5f, .5f, .5f}},
       {"oooo", "o63o", "oooo"},
       {"....", "....", "...."},
       {{1, 1, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 3}}},
      {"a pit across the wrapped left and right edges, spilling at the top edge",
       {true, false},
       {{.9f, .9f, .9f, .3f, .9f},
        {.1f, .8f, .8f, .5f, .1f},
        {.2f, .8f, .8f, .8f, .2f},
        {.9f, .9f, .9f, .9f, .9f}},
       {{.9f, .9f, .9f, .3f, .9f},
        {.3f, .8f, .8f, .5f, .3f},
        {.3f, .8f, .8f, .8f, .3f},
        {.9f, .9f, .9f, .9f, .9f}},
       {"216o2", "74967", "84968", "87898"},
       {".....", "F...F", "F...F", "....."},
       {{1, 1, 1, 16, 1}, {13, 1, 1, 3, 13}, {6, 1, 2, 1, 6}, {1, 1, 1, 1, 1}}},
      {"wrapped all round without sea: the lowest point is the outlet",
       {true, true},
       {{.5f, .5f, .5f, .5f, .5f},
        {.5f, .1f, .5f, .5f, .5f},
        {.5f, .5f, .5f, .5f, .5f},
        {.5f, .5f, .5f, .3f, .5f},
        {.5f, .5f, .5f, .5f, .5f}},
       {{.5f, .5f, .5f, .5f, .5f},
        {.5f, .1f, .5f, .5f, .5f},
        {.5f, .5f, .5f, .5f, .5f},
        {.5f, .5f, .5f, .5f, .5f},
        {.5f, .5f, .5f, .5f, .5f}},
       {"32143", "6o476", "98729", "43214", "32143"},
       {".....", ".....", ".....", "...F.", "....."},
       {}},
  };
  for (const auto& c : cases) {
    const uint32_t width = static_cast<uint32_t>(c.heights[0].size());
    const uint32_t height = static_cast<uint32_t>(c.heights.size());
    HeightGrid grid(width, height);
    Load(grid, c.heights);
    Drainage drainage(width, height, c.edges, 1);
    Raster<uint32_t> scratch(width, height);
    FillDepressions(grid, c.edges, drainage.flow, scratch, SilentProgress());
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        EXPECT_EQ(grid.At(x, y), c.filled[y][x]) << c.name << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(Keys(drainage.flow), c.flow) << c.name;
    EXPECT_EQ(Filled(drainage.flow), c.filledPoints) << c.name;

    if (c.area.empty()) continue;
    Load(grid, c.heights);
    ASSERT_TRUE(RouteWater(grid, drainage, SilentProgress())) << c.name;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        EXPECT_EQ(drainage.area.At(x, y), c.area[y][x]) << c.name << " at " << x << "," << y;
      }
    }
  }
}

// A valley draining west to the sea through a lake, every point a river (a threshold of 1): each
// bed is carved by 0.004 x the square root of its area, but never from land into the sea, nor
// below the point it drains to, which only the lake can be; the lake keeps its level.
TEST(RouteWaterTest, CarvesBedsBelowTheirBanks) {
  constexpr float S = -1.0f;
  HeightGrid grid(7, 3);
  Load(grid, {{S, .9f, .9f, .9f, .9f, .9f, .9f},
              {S, .01f, .03f, .05f, .04f, .052f, .9f},
              {S, .9f, .9f, .9f, .9f, .9f, .9f}});
  Drainage drainage(7, 3, {}, 1);
  ASSERT_TRUE(RouteWater(grid, drainage, SilentProgress()));
  // Along the middle row the areas are, from the east: (5, 1) drains itself, the two edge points
  // above and below it and the three of the east edge: 6; the lake (4, 1) adds itself and its
  // edge points: 9; then 12, 15 and 16.
  static const struct {
    uint32_t x;
    uint32_t area;
    float written;
  } cases[] = {
      {1, 16, 0.0f},  // 0.01 - 0.016 would be sea
      {2, 15, static_cast<float>(.03f - kBedDepth * std::sqrt(15.0))},
      {3, 12, static_cast<float>(.05f - kBedDepth * std::sqrt(12.0))},
      {4, 9, .05f},  // the lake, filled from 0.04 to its spill level, not carved
      {5, 6, .05f},  // 0.052 - 0.0098 would be below the lake it drains to
  };
  for (const auto& c : cases) {
    EXPECT_EQ(drainage.area.At(c.x, 1), c.area) << c.x;
    EXPECT_EQ(grid.At(c.x, 1), c.written) << c.x;
  }
  EXPECT_EQ(drainage.flow.At(4, 1), 4 | kFilled | kLake);  // west, a lake
}

// A filled depression holds a lake when it spills into a river: the valley's lake spills to
// (3, 1), which drains 12 points.
TEST(RouteWaterTest, DepressionsHoldLakesWhenTheySpillIntoARiver) {
  static const struct {
    uint32_t riverArea;
    bool lake;
  } cases[] = {{1, true}, {12, true}, {13, false}, {300, false}};
  for (const auto& c : cases) {
    constexpr float S = -1.0f;
    HeightGrid grid(7, 3);
    Load(grid, {{S, .9f, .9f, .9f, .9f, .9f, .9f},
                {S, .01f, .03f, .05f, .04f, .052f, .9f},
                {S, .9f, .9f, .9f, .9f, .9f, .9f}});
    Drainage drainage(7, 3, {}, c.riverArea);
    ASSERT_TRUE(RouteWater(grid, drainage, SilentProgress()));
    EXPECT_EQ(drainage.flow.At(4, 1), 4 | kFilled | (c.lake ? kLake : 0)) << c.riverArea;
    EXPECT_EQ(grid.At(4, 1), .05f) << c.riverArea;  // flat at its spill level either way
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
  CopyWrappedEdges(grid, m.w, m.h, m.section, m.hwrap, m.vwrap);
  Generate(grid, random, m.section, 0.55f, 0.55f, m.hwrap, m.vwrap, SilentProgress());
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

// On real maps of several sizes, seeds and edges: the written heights hold no depression (a
// second filling raises nothing), every point's water reaches an outlet without climbing, each
// lake is flat, the sea is left as it was and the land stays land, and a wrapped map's repeated
// column and row equal the first.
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
    ASSERT_TRUE(RouteWater(grid, drainage, progress)) << name;
    EXPECT_EQ(progress.text, "Filling depressions........\nRouting water........\n") << name;

    // No depression: filling the written heights again changes no bit.
    HeightGrid again(width, height);
    std::memcpy(again.Data(), grid.Data(), grid.Count() * sizeof(float));
    Raster<uint8_t> flow(width, height);
    Raster<uint32_t> scratch(width, height);
    const uint32_t distinct = (m.hwrap ? width - 1 : width) * (m.vwrap ? height - 1 : height);
    EXPECT_EQ(FillDepressions(again, edges, flow, scratch, SilentProgress()), distinct) << name;
    EXPECT_EQ(std::memcmp(again.Data(), grid.Data(), grid.Count() * sizeof(float)), 0) << name;

    size_t rivers = 0, lakes = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const size_t p = x + size_t{y} * width;
        const float z = grid.At(x, y);
        if (original[p] < 0.0f) {
          ASSERT_EQ(std::bit_cast<uint32_t>(z), std::bit_cast<uint32_t>(original[p])) << name;
          ASSERT_EQ(drainage.flow.At(x, y) & kDirectionMask, kOutlet) << name;
        } else {
          ASSERT_GE(z, 0.0f) << name << " at " << x << "," << y;
        }
        const bool lake = (drainage.flow.At(x, y) & kLake) != 0;
        lakes += lake;
        rivers += !lake && drainage.area.At(x, y) >= m.riverArea && original[p] >= 0.0f;
        // Downstream, within as many steps as there are points, to an outlet, never climbing;
        // within a lake, at the lake's one level.
        uint32_t cx = x, cy = y;
        size_t steps = 0;
        for (uint32_t nx, ny; Receiver(drainage.flow, edges, cx, cy, &nx, &ny); cx = nx, cy = ny) {
          ASSERT_LE(grid.At(nx, ny), grid.At(cx, cy)) << name << " from " << x << "," << y;
          if ((drainage.flow.At(cx, cy) & drainage.flow.At(nx, ny) & kFilled) != 0) {
            ASSERT_EQ(grid.At(nx, ny), grid.At(cx, cy)) << name << " lake at " << cx << "," << cy;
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
        if ((drainage.flow.At(x, y) & drainage.flow.At(x + 1, y) & kFilled) != 0) {
          ASSERT_EQ(grid.At(x, y), grid.At(x + 1, y)) << name << " at " << x << "," << y;
        }
      }
    }
    if (m.hwrap) {
      for (uint32_t y = 0; y < height; ++y) {
        ASSERT_EQ(grid.At(0, y), grid.At(width - 1, y)) << name;
        ASSERT_EQ(drainage.flow.At(0, y), drainage.flow.At(width - 1, y)) << name;
        ASSERT_EQ(drainage.area.At(0, y), drainage.area.At(width - 1, y)) << name;
      }
    }
    if (m.vwrap) {
      for (uint32_t x = 0; x < width; ++x) {
        ASSERT_EQ(grid.At(x, 0), grid.At(x, height - 1)) << name;
        ASSERT_EQ(drainage.flow.At(x, 0), drainage.flow.At(x, height - 1)) << name;
      }
    }
  }
}

}  // namespace
}  // namespace zelvo
