#include "terrain/flow_routing.h"

#include <gtest/gtest.h>

#include <vector>

#include "terrain/generate.h"
#include "terrain/lattice.h"

namespace zelvo {
namespace {

// Checks what every routing must hold: each land point of the map's own comes once in the order,
// after the point it drains to, which is a neighbour lower on the filled heights (or itself for
// an outlet); the areas of the outlets and of the land beside the sea add up to the land.
void ExpectSoundRouting(const HeightGrid& grid, const FlowRouting& d, uint32_t columns,
                        uint32_t rows, const char* name) {
  std::vector<int64_t> position(grid.Count(), -1);
  for (size_t k = 0; k < d.order.size(); ++k) {
    ASSERT_EQ(position[d.order[k]], -1) << name;
    position[d.order[k]] = static_cast<int64_t>(k);
  }
  uint64_t land = 0, drained = 0;
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < columns; ++x) {
      const uint32_t i = x + y * grid.Width();
      if (grid.Data()[i] < 0.0f) {
        ASSERT_EQ(position[i], -1) << name;
        continue;
      }
      ++land;
      ASSERT_GE(position[i], 0) << name << " (" << x << ", " << y << ")";
      const uint32_t r = d.receiver[i];
      if (r == i || grid.Data()[r] < 0.0f) {
        drained += d.area[i];
        continue;
      }
      ASSERT_LT(position[r], position[i]) << name;
      ASSERT_LT(d.filled[r], d.filled[i]) << name;
      ASSERT_GE(d.filled[i], grid.Data()[i]) << name;
    }
  }
  EXPECT_EQ(drained, land) << name;
  EXPECT_EQ(d.order.size(), land) << name;
}

TEST(FlowRoutingTest, EveryMapDrainsToItsOutlets) {
  static const struct {
    const char* name;
    bool sea, hwrap, vwrap;
  } cases[] = {{"island", true, false, false},
               {"no sea", false, false, false},
               {"wrapped, no sea", false, true, true},
               {"hwrap, sea", true, true, false}};
  for (const auto& c : cases) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      HeightGrid grid(129, 65);
      Random random;
      random.Reseed(seed);
      SeedLattice(grid, random, 4, 2, 32, -0.6f, c.sea, c.sea);
      CopyWrappedEdges(grid, 4, 2, 32, c.hwrap, c.vwrap);
      Generate(grid, random, 32, 0.55f, 0.55f, c.hwrap, c.vwrap, SilentProgress());
      for (const unsigned threads : {1u, 2u}) {
        FlowRouting d;
        RouteFlow(grid, c.hwrap, c.vwrap, threads, d);
        ExpectSoundRouting(grid, d, c.hwrap ? 128 : 129, c.vwrap ? 64 : 65, c.name);
      }
    }
  }
}

TEST(FlowRoutingTest, WrappedLandHasOneOutletAtItsLowestPoint) {
  // A bowl on a torus, all land: everything drains to the bottom, across the seams where that is
  // the short way.
  HeightGrid grid(9, 9);
  for (uint32_t y = 0; y < 9; ++y) {
    for (uint32_t x = 0; x < 9; ++x) {
      const uint32_t dx = std::min(x % 8, 8 - x % 8), dy = std::min(y % 8, 8 - y % 8);
      grid.At(x, y) = 0.1f * static_cast<float>(dx * dx + dy * dy);
    }
  }
  FlowRouting d;
  RouteFlow(grid, true, true, 1, d);
  EXPECT_EQ(d.order.front(), 0u);
  EXPECT_EQ(d.area[0], 64u);
  EXPECT_EQ(d.receiver[7 + 7 * 9], 0u);  // (7, 7) drains across both seams to (0, 0)
  EXPECT_EQ(d.receiver[8], 8u);          // the copied column is not routed
}

TEST(FlowRoutingTest, ALakeDrainsOverItsRim) {
  // A pit below a rim: its filled level is just above the rim's, and its water leaves through
  // the rim's lowest point.
  HeightGrid grid(7, 5);
  static const float rows[5][7] = {
      {-1, -1, -1, -1, -1, -1, -1},      {-1, 0.5, 0.5, 0.4, 0.5, 0.5, -1},
      {-1, 0.5, 0.1, 0.1, 0.1, 0.5, -1}, {-1, 0.5, 0.5, 0.5, 0.5, 0.5, -1},
      {-1, -1, -1, -1, -1, -1, -1},
  };
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 7; ++x) grid.At(x, y) = rows[y][x];
  }
  FlowRouting d;
  RouteFlow(grid, false, false, 1, d);
  for (const uint32_t x : {2u, 3u, 4u}) {
    EXPECT_GT(d.filled[x + 2 * 7], 0.4f) << x;
    EXPECT_LT(d.filled[x + 2 * 7], 0.40001f) << x;
  }
  EXPECT_EQ(d.receiver[3 + 2 * 7], 3u + 1u * 7u);
  EXPECT_EQ(d.area[3 + 1 * 7], 4u);
}

}  // namespace
}  // namespace zelvo
