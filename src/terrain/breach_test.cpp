#include "terrain/breach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "terrain/drainage.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "testing/recording_progress.h"

namespace zelvo {
namespace {

constexpr float S = -1.0f;  // sea

void Load(HeightGrid& grid, const std::vector<std::vector<float>>& rows) {
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) grid.At(x, y) = rows[y][x];
  }
}

// The channel's k-th point after a pit of height `pit`, a step of kBreachStep each.
float Lowered(float pit, int k) { return static_cast<float>(pit - kBreachStep * k); }

// A pit at (3, 2), 0.11, in a trench between walls: west a rim of 0.15 then 0.10, one step of
// 0.04 to cut; east two rims of 0.12 then 0.10, two steps of 0.01, cheaper but longer. The
// limits decide which is cut, if any; the other is left as it was.
TEST(BreachTest, TheCheapestChannelWithinTheLimitsIsCut) {
  static const struct {
    const char* name;
    BreachLimits limits;
    float west, east1, east2;
    uint32_t breached;
  } cases[] = {
      {"east, the cheaper", {0.05, 8}, .15f, Lowered(.11f, 1), Lowered(.11f, 2), 1},
      {"east at its length", {0.05, 3}, .15f, Lowered(.11f, 1), Lowered(.11f, 2), 1},
      {"west, east too long", {0.05, 2}, Lowered(.11f, 1), .12f, .12f, 1},
      {"west too deep, east too long", {0.03, 2}, .15f, .12f, .12f, 0},
      {"both too deep", {0.005, 8}, .15f, .12f, .12f, 0},
      {"no breaching", {}, .15f, .12f, .12f, 0},
  };
  for (const auto& c : cases) {
    HeightGrid grid(8, 5);
    Load(grid, {{S, S, S, S, S, S, S, S},
                {S, .9f, .9f, .9f, .9f, .9f, .9f, S},
                {S, .10f, .15f, .11f, .12f, .12f, .10f, S},
                {S, .9f, .9f, .9f, .9f, .9f, .9f, S},
                {S, S, S, S, S, S, S, S}});
    BreachTally tally;
    RecordingProgress progress;
    ASSERT_TRUE(BreachDepressions(grid, WrappedGrid(8, 5, {}), c.limits, 1, progress, &tally))
        << c.name;
    EXPECT_EQ(progress.text, "Breaching depressions........\n") << c.name;
    EXPECT_EQ(tally.pits, 1u) << c.name;
    EXPECT_EQ(tally.breached, c.breached) << c.name;
    EXPECT_EQ(grid.At(2, 2), c.west) << c.name;
    EXPECT_EQ(grid.At(4, 2), c.east1) << c.name;
    EXPECT_EQ(grid.At(5, 2), c.east2) << c.name;
    // The pit, the lower points and the walls keep their heights.
    EXPECT_EQ(grid.At(3, 2), .11f) << c.name;
    EXPECT_EQ(grid.At(1, 2), .10f) << c.name;
    EXPECT_EQ(grid.At(6, 2), .10f) << c.name;
    for (uint32_t x = 1; x < 7; ++x) EXPECT_EQ(grid.At(x, 1), .9f) << c.name << " " << x;
  }
}

// Where a channel ends, and how it falls: never below the lower point it reaches, nor from land
// into the sea; an even descent where the drop is less than kBreachStep a step.
TEST(BreachTest, ChannelsFallToTheirEndAndLandStaysLand) {
  static const struct {
    const char* name;
    float pit, rim, end;
    float cut;
  } cases[] = {
      {"to lower land", .2f, .21f, .1f, Lowered(.2f, 1)},
      {"to the sea", .2f, .21f, S, Lowered(.2f, 1)},
      {"a pit at sea level, to the sea", 0.0f, .01f, S, 0.0f},
      {"a drop of less than a step", .2f, .21f, .199999f,
       static_cast<float>(.2f - (static_cast<double>(.2f) - .199999f) / 2)},
      {"to a point that is not a number", .2f, .21f, std::nanf(""), Lowered(.2f, 1)},
  };
  for (const auto& c : cases) {
    HeightGrid grid(6, 5);
    Load(grid, {{S, S, S, S, S, S},
                {S, .9f, .9f, .9f, .9f, S},
                {S, c.end, c.rim, c.pit, .9f, S},
                {S, .9f, .9f, .9f, .9f, S},
                {S, S, S, S, S, S}});
    ASSERT_TRUE(
        BreachDepressions(grid, WrappedGrid(6, 5, {}), {0.05, 8}, 1, SilentProgress(), nullptr))
        << c.name;
    EXPECT_EQ(grid.At(2, 2), c.cut) << c.name;
    EXPECT_GE(grid.At(2, 2), 0.0f) << c.name;
    EXPECT_EQ(grid.At(3, 2), c.pit) << c.name;
    EXPECT_EQ(std::bit_cast<uint32_t>(grid.At(1, 2)), std::bit_cast<uint32_t>(c.end)) << c.name;
  }
}

// A channel crosses the seam of a wrapped map: the pit (1, 2) is cheapest breached westward
// through column 0 into column 4, and the repeated column 5 stays a copy of column 0. The top and
// bottom edges, which do not wrap, are walls that drain off the map.
TEST(BreachTest, ChannelsCrossTheSeams) {
  HeightGrid grid(6, 5);
  Load(grid, {{.9f, .9f, .9f, .9f, .9f, .9f},
              {.9f, .9f, .9f, .9f, .9f, .9f},
              {.13f, .11f, .2f, .5f, .05f, .13f},
              {.9f, .9f, .9f, .9f, .9f, .9f},
              {.9f, .9f, .9f, .9f, .9f, .9f}});
  BreachTally tally;
  ASSERT_TRUE(BreachDepressions(grid, WrappedGrid(6, 5, {true, false}), {0.05, 8}, 1,
                                SilentProgress(), &tally));
  // Two pits: (4, 2), the lower, finds nothing lower and is left; then (1, 2) is breached.
  EXPECT_EQ(tally.pits, 2u);
  EXPECT_EQ(tally.breached, 1u);
  EXPECT_EQ(grid.At(0, 2), Lowered(.11f, 1));
  EXPECT_EQ(grid.At(5, 2), grid.At(0, 2));
  EXPECT_EQ(grid.At(2, 2), .2f);
  EXPECT_EQ(grid.At(3, 2), .5f);
  EXPECT_EQ(grid.At(4, 2), .05f);
}

// On real maps of several sizes, seeds and edges, breaching only lowers heights, never the sea's
// nor below 0 on land, leaves fewer pits than it found (none of them breached), keeps the seams
// of wrapped maps, and gives the same bits on any number of threads: the maps of more than 264
// rows are breached in up to four bands of rows at once, across the wrapped seams too, whether
// the bands go on to the end or stop and leave their pits to one thread.
TEST(BreachTest, RealMapsOnlyFall) {
  static const struct {
    uint32_t seed, w, h, section;
    bool hwrap, vwrap, sea;
  } maps[] = {
      {1, 4, 4, 64, false, false, true}, {3, 6, 3, 32, true, true, false},
      {4, 3, 5, 64, true, false, true},  {6, 3, 3, 16, false, true, false},
      {7, 2, 9, 64, true, true, false},  {8, 6, 5, 64, true, true, true},
      {9, 5, 5, 64, false, false, true},
  };
  for (const auto& m : maps) {
    const std::string name = "seed " + std::to_string(m.seed);
    const uint32_t width = m.w * m.section + 1, height = m.h * m.section + 1;
    const GridEdges edges{m.hwrap, m.vwrap};
    HeightGrid grid(width, height);
    Random random;
    random.Reseed(m.seed);
    SeedLattice(grid, random, m.w, m.h, m.section, 0.0f, m.sea, m.sea);
    CopyWrappedEdges(grid, m.w, m.h, m.section, edges);
    Generate(grid, random, m.section, 0.55f, 0.55f, edges, SilentProgress());
    const std::vector<float> original(grid.Data(), grid.Data() + grid.Count());
    const WrappedGrid ring(width, height, edges);
    BreachTally tally, again;
    ASSERT_TRUE(BreachDepressions(grid, ring, kDefaultBreach, 1, SilentProgress(), &tally)) << name;
    EXPECT_GT(tally.breached, tally.pits / 2) << name;
    const std::vector<float> breached(grid.Data(), grid.Data() + grid.Count());
    size_t lowered = 0;
    for (size_t p = 0; p < grid.Count(); ++p) {
      if (!(original[p] >= 0.0f)) {
        ASSERT_EQ(std::bit_cast<uint32_t>(breached[p]), std::bit_cast<uint32_t>(original[p]))
            << name;
      } else {
        ASSERT_LE(breached[p], original[p]) << name << " at " << p;
        ASSERT_GE(breached[p], 0.0f) << name << " at " << p;
        lowered += breached[p] < original[p];
      }
    }
    EXPECT_GT(lowered, 0u) << name;
    // With no patience, the bands stop at their first wait for each other and one thread
    // breaches the pits they leave, as on a machine whose processors are all taken.
    for (const int64_t patience : {int64_t{1'000'000}, int64_t{0}}) {
      const int64_t before = SetBreachPatienceForTesting(patience);
      for (const unsigned threads : {2u, 3u, 8u}) {
        const std::string run = name + ", " + std::to_string(threads) + " threads, patience " +
                                std::to_string(patience) + " ns";
        HeightGrid threaded(width, height);
        std::copy(original.begin(), original.end(), threaded.Data());
        BreachTally threadedTally;
        ASSERT_TRUE(BreachDepressions(threaded, ring, kDefaultBreach, threads, SilentProgress(),
                                      &threadedTally))
            << run;
        ASSERT_EQ(std::memcmp(threaded.Data(), breached.data(), grid.Count() * sizeof(float)), 0)
            << run;
        EXPECT_EQ(threadedTally.breached, tally.breached) << run;
        EXPECT_EQ(threadedTally.drained, tally.drained) << run;
      }
      SetBreachPatienceForTesting(before);
    }
    // The channels leave no new pit: breached again, the pits are those that were left.
    ASSERT_TRUE(BreachDepressions(grid, ring, kDefaultBreach, 1, SilentProgress(), &again)) << name;
    EXPECT_EQ(again.pits, tally.pits - tally.breached - tally.drained) << name;
    for (uint32_t y = 0; y < height && m.hwrap; ++y) {
      ASSERT_EQ(grid.At(0, y), grid.At(width - 1, y)) << name;
    }
    for (uint32_t x = 0; x < width && m.vwrap; ++x) {
      ASSERT_EQ(grid.At(x, 0), grid.At(x, height - 1)) << name;
    }
  }
}

// Without memory for its working storage, breaching says so, and so does the water.
TEST(BreachTest, WithoutMemoryItSaysSo) {
  HeightGrid grid(129, 65);
  std::fill(grid.Data(), grid.Data() + grid.Count(), 0.5f);
  Drainage drainage(129, 65, {}, 300);
  ASSERT_TRUE(drainage.Ok());
  SetAllocationLimit(16384);  // not the 16,900 bytes of the search's window
  const bool breached =
      BreachDepressions(grid, drainage.flood.grid, kDefaultBreach, 1, SilentProgress(), nullptr);
  const bool routed = RouteWater(grid, drainage, 1, SilentProgress());
  SetAllocationLimit(UINT64_MAX);
  EXPECT_FALSE(breached);
  EXPECT_FALSE(routed);
}

}  // namespace
}  // namespace zelvo
