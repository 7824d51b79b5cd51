#include "terrain/flood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/memory.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "testing/recording_progress.h"

namespace zelvo {
namespace {

constexpr FillMode kModes[] = {FillMode::kFlatLakes, FillMode::kNextFloatUp};

const char* NameOf(FillMode mode) {
  return mode == FillMode::kFlatLakes ? "flat lakes" : "next float up";
}

// Flow codes written as the keys of a numeric keypad point: 4 west, 6 east, 8 north, 2 south,
// 7 north-west, 9 north-east, 1 south-west, 3 south-east; 'o' an outlet.
constexpr char kKeypad[] = "46827913";

std::vector<std::string> Keys(const Raster<uint8_t>& flow) {
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < flow.Height(); ++y) {
    std::string row;
    for (uint32_t x = 0; x < flow.Width(); ++x) {
      const int d = flow.At(x, y) & kDirectionMask;
      row += d == kOutlet ? 'o' : d < 8 ? kKeypad[d] : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> FilledMarks(const Raster<uint8_t>& flow) {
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

// Tiny maps worked by hand, with flat lakes. The sea is reached first; the open edges are
// outlets, and the land beside the sea is reached at its own height, or else the lowest point;
// from every point reached, the points above it. A point with a neighbour not yet reached and not
// above it waits; the lowest waiting point (of equals, the last to wait) reaches those neighbours
// at its height, raising the lower ones, and a raised point reaches its own lower neighbours at
// that height. Then every point that is not an outlet flows down its steepest descent (of equal
// slopes the first of west, east, north, south, then the diagonals), or where it has none, back
// to the point that reached it.
TEST(FloodTest, TinyMapsWorkedByHand) {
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
      {"one pit, spilling east; of equal slopes the first in the direction order",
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
       {"ooooo", "o486o", "o466o", "o426o", "ooooo"},
       {".....", ".....", "..F..", ".....", "....."},
       {{1, 1, 2, 1, 1}, {2, 1, 1, 1, 2}, {2, 1, 1, 2, 3}, {2, 1, 1, 1, 2}, {1, 1, 2, 1, 1}}},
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
       {"ooooooo", "o48886o", "o46666o", "o42226o", "ooooooo"},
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
       {"ooooo", "74967", "84968", "ooooo"},
       {".....", "F...F", "F...F", "....."},
       {}},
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
       {"32183", "6o416", "98749", "49874", "32183"},
       {".....", ".....", ".....", "...F.", "....."},
       {}},
  };
  for (const auto& c : cases) {
    const uint32_t width = static_cast<uint32_t>(c.heights[0].size());
    const uint32_t height = static_cast<uint32_t>(c.heights.size());
    HeightGrid grid(width, height);
    Load(grid, c.heights);
    Flood flood(width, height, c.edges);
    RecordingProgress progress;
    ASSERT_TRUE(FloodHeights(grid, FillMode::kFlatLakes, 1, flood, progress)) << c.name;
    EXPECT_EQ(progress.text, "Filling depressions........\n") << c.name;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        EXPECT_EQ(grid.At(x, y), c.filled[y][x]) << c.name << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(Keys(flood.flow), c.flow) << c.name;
    EXPECT_EQ(FilledMarks(flood.flow), c.filledPoints) << c.name;
    if (c.area.empty()) continue;
    Raster<uint32_t> area(width, height);
    CountAreas(flood, area);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        EXPECT_EQ(area.At(x, y), c.area[y][x]) << c.name << " at " << x << "," << y;
      }
    }
  }
}

// Checks what every flood must hold on the map's own points: each point that is not an outlet
// comes once in the order, after the point it drains to, a neighbour not higher on the filled
// heights (strictly lower with the next float up); the sea keeps its heights and is an outlet,
// the land only rises; the outlets' areas add up to the map.
void ExpectSoundFlood(const HeightGrid& before, const HeightGrid& filled, const Flood& flood,
                      FillMode mode, const std::string& name) {
  const WrappedGrid& grid = flood.grid;
  std::vector<int64_t> position(before.Count(), -1);
  for (uint32_t k = 0; k < flood.drained; ++k) {
    const uint32_t p = flood.order[k];
    ASSERT_EQ(position[p], -1) << name;
    position[p] = k;
  }
  Raster<uint32_t> area(before.Width(), before.Height());
  CountAreas(flood, area);
  uint64_t drained = 0, points = 0;
  for (uint32_t y = 0; y < grid.Rows(); ++y) {
    for (uint32_t x = 0; x < grid.Columns(); ++x) {
      const uint32_t p = x + y * grid.Width();
      ++points;
      const float h = before.Data()[p], f = filled.Data()[p];
      const uint32_t r = flood.Receiver(p);
      if (h < 0.0f) {
        ASSERT_EQ(f, h) << name;
        ASSERT_EQ(r, WrappedGrid::kNone) << name;
      }
      ASSERT_GE(f, h) << name;
      if (r == WrappedGrid::kNone) {
        ASSERT_EQ(position[p], -1) << name;
        drained += area.Data()[p];
        continue;
      }
      ASSERT_GE(position[p], 0) << name << " (" << x << ", " << y << ")";
      ASSERT_LT(position[r], position[p]) << name;
      if (mode == FillMode::kNextFloatUp) {
        ASSERT_LT(filled.Data()[r], f) << name << " (" << x << ", " << y << ")";
      } else {
        ASSERT_LE(filled.Data()[r], f) << name << " (" << x << ", " << y << ")";
      }
    }
  }
  EXPECT_EQ(drained, points) << name;
}

TEST(FloodTest, EveryMapDrainsToItsOutlets) {
  static const struct {
    const char* name;
    bool sea, hwrap, vwrap;
  } cases[] = {{"island", true, false, false},
               {"no sea", false, false, false},
               {"wrapped, no sea", false, true, true},
               {"hwrap, sea", true, true, false}};
  for (const auto& c : cases) {
    for (const FillMode mode : kModes) {
      for (uint32_t seed = 1; seed <= 5; ++seed) {
        const std::string name =
            std::string(c.name) + ", " + NameOf(mode) + ", seed " + std::to_string(seed);
        HeightGrid grid(129, 65);
        Random random;
        random.Reseed(seed);
        SeedLattice(grid, random, 4, 2, 32, -0.6f, c.sea, c.sea);
        CopyWrappedEdges(grid, 4, 2, 32, {c.hwrap, c.vwrap});
        Generate(grid, random, 32, 0.55f, 0.55f, {c.hwrap, c.vwrap}, SilentProgress());
        std::vector<uint8_t> first;
        for (const unsigned threads : {1u, 2u, 3u}) {
          HeightGrid filled(129, 65);
          std::memcpy(filled.Data(), grid.Data(), grid.Count() * sizeof(float));
          Flood flood(129, 65, {c.hwrap, c.vwrap});
          ASSERT_TRUE(FloodHeights(filled, mode, threads, flood, SilentProgress())) << name;
          ExpectSoundFlood(grid, filled, flood, mode, name);
          const std::vector<uint8_t> codes(flood.flow.Data(),
                                           flood.flow.Data() + flood.flow.Count());
          if (first.empty()) first = codes;
          EXPECT_EQ(codes, first) << name << ", " << threads << " threads";
        }
      }
    }
  }
}

TEST(FloodTest, WrappedLandHasOneOutletAtItsLowestPoint) {
  // A bowl on a torus, all land: everything drains to the bottom, across the seams where that is
  // the short way, in either mode.
  for (const FillMode mode : kModes) {
    HeightGrid grid(9, 9);
    for (uint32_t y = 0; y < 9; ++y) {
      for (uint32_t x = 0; x < 9; ++x) {
        const uint32_t dx = std::min(x % 8, 8 - x % 8), dy = std::min(y % 8, 8 - y % 8);
        grid.At(x, y) = 0.1f * static_cast<float>(dx * dx + dy * dy);
      }
    }
    Flood flood(9, 9, {true, true});
    ASSERT_TRUE(FloodHeights(grid, mode, 1, flood, SilentProgress()));
    Raster<uint32_t> area(9, 9);
    CountAreas(flood, area);
    EXPECT_EQ(flood.drained, 63u) << NameOf(mode);
    EXPECT_EQ(flood.Receiver(0), WrappedGrid::kNone) << NameOf(mode);
    EXPECT_EQ(area.At(0, 0), 64u) << NameOf(mode);
    EXPECT_EQ(flood.Receiver(7 + 7 * 9), 0u) << NameOf(mode);  // across both seams to (0, 0)
    EXPECT_EQ(area.At(8, 8), 64u) << NameOf(mode);             // the copies repeat (0, 0)
    EXPECT_EQ(flood.flow.At(8, 3), flood.flow.At(0, 3)) << NameOf(mode);
  }
}

TEST(FloodTest, ALakeDrainsOverItsRim) {
  // A pit below a rim: its level is the rim's (flat) or just above it (the next floats up), and
  // its water leaves through the rim's lowest point.
  static const struct {
    FillMode mode;
    float lowest, highest;  // of the pit's filled points
  } cases[] = {{FillMode::kFlatLakes, 0.4f, 0.4f}, {FillMode::kNextFloatUp, 0.40000001f, 0.40001f}};
  for (const auto& c : cases) {
    HeightGrid grid(7, 5);
    static const float rows[5][7] = {
        {-1, -1, -1, -1, -1, -1, -1},      {-1, 0.5, 0.5, 0.4, 0.5, 0.5, -1},
        {-1, 0.5, 0.1, 0.1, 0.1, 0.5, -1}, {-1, 0.5, 0.5, 0.5, 0.5, 0.5, -1},
        {-1, -1, -1, -1, -1, -1, -1},
    };
    for (uint32_t y = 0; y < 5; ++y) {
      for (uint32_t x = 0; x < 7; ++x) grid.At(x, y) = rows[y][x];
    }
    Flood flood(7, 5, {});
    ASSERT_TRUE(FloodHeights(grid, c.mode, 1, flood, SilentProgress()));
    for (const uint32_t x : {2u, 3u, 4u}) {
      EXPECT_GE(grid.At(x, 2), c.lowest) << NameOf(c.mode) << " " << x;
      EXPECT_LE(grid.At(x, 2), c.highest) << NameOf(c.mode) << " " << x;
      EXPECT_NE(flood.flow.At(x, 2) & kFilled, 0) << NameOf(c.mode) << " " << x;
    }
    EXPECT_EQ(flood.Receiver(3 + 2 * 7), 3u + 1u * 7u) << NameOf(c.mode);
    Raster<uint32_t> area(7, 5);
    CountAreas(flood, area);
    EXPECT_EQ(area.At(3, 1), 4u) << NameOf(c.mode);
  }
}

TEST(FloodTest, WithoutMemoryForTheOrderItSaysSo) {
  HeightGrid grid(129, 65);
  std::fill(grid.Data(), grid.Data() + grid.Count(), 0.5f);
  Flood flood(129, 65, {});
  ASSERT_TRUE(flood.Ok());
  SetAllocationLimit(16384);  // the flow codes' 8,385 bytes, not the order's 33,540
  const bool flooded = FloodHeights(grid, FillMode::kFlatLakes, 1, flood, SilentProgress());
  SetAllocationLimit(UINT64_MAX);
  EXPECT_FALSE(flooded);
}

TEST(FloodTest, NotANumberCountsAsSea) {
  // A NaN in the middle of a pit keeps its bits, is an outlet, and its neighbours drain into it
  // rather than filling up to the rim.
  for (const FillMode mode : kModes) {
    HeightGrid grid(5, 5);
    for (uint32_t y = 0; y < 5; ++y) {
      for (uint32_t x = 0; x < 5; ++x) grid.At(x, y) = x % 4 == 0 || y % 4 == 0 ? 0.9f : 0.2f;
    }
    grid.At(2, 2) = std::numeric_limits<float>::quiet_NaN();
    Flood flood(5, 5, {});
    ASSERT_TRUE(FloodHeights(grid, mode, 1, flood, SilentProgress()));
    EXPECT_TRUE(std::isnan(grid.At(2, 2))) << NameOf(mode);
    EXPECT_EQ(flood.Receiver(2 + 2 * 5), WrappedGrid::kNone) << NameOf(mode);
    for (uint32_t y = 1; y < 4; ++y) {
      for (uint32_t x = 1; x < 4; ++x) {
        if (x == 2 && y == 2) continue;
        EXPECT_EQ(grid.At(x, y), 0.2f) << NameOf(mode) << " " << x << "," << y;
        EXPECT_EQ(flood.Receiver(x + y * 5), 2u + 2u * 5u) << NameOf(mode) << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace zelvo
