#include "terrain/island.h"

#include <gtest/gtest.h>

#include "terrain/generate.h"
#include "terrain/lattice.h"

namespace zelvo {
namespace {

TEST(IslandTest, MarginIsSeaAndTheRestIsUntouched) {
  // On every seed: no land within the margin of an edge that has sea and does not wrap, and every
  // point outside the margins keeps its bits. Edges without sea or with wrap are not touched.
  static const struct {
    uint32_t section;
    bool seaLeftRight, seaTopBottom, hwrap, vwrap;
  } cases[] = {
      {32, true, true, false, false},  {64, true, true, false, false},
      {8, true, true, false, false},   {32, true, false, false, false},
      {32, false, true, false, false}, {32, true, true, true, false},
      {32, true, true, false, true},   {32, false, false, false, false},
      {32, true, true, true, true},
  };
  for (const auto& c : cases) {
    const uint32_t margin = IslandMargin(c.section);
    const bool sides = c.seaLeftRight && !c.hwrap;
    const bool ends = c.seaTopBottom && !c.vwrap;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      const uint32_t size = 4 * c.section + 1;
      HeightGrid plain(size, size), island(size, size);
      for (HeightGrid* grid : {&plain, &island}) {
        Random random;
        random.Reseed(seed);
        SeedLattice(*grid, random, 4, 4, c.section, 0.0f, c.seaLeftRight, c.seaTopBottom);
        CopyWrappedEdges(*grid, 4, 4, c.section, {c.hwrap, c.vwrap});
        Generate(*grid, random, c.section, 0.55f, 0.55f, {c.hwrap, c.vwrap}, SilentProgress());
      }
      MakeIsland(island, c.section, c.seaLeftRight, c.seaTopBottom, {c.hwrap, c.vwrap});
      for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
          const bool inMargin = (sides && std::min(x, size - 1 - x) < margin) ||
                                (ends && std::min(y, size - 1 - y) < margin);
          if (inMargin) {
            ASSERT_LT(island.At(x, y), 0.0f)
                << "case " << &c - cases << " seed " << seed << " (" << x << ", " << y << ")";
            ASSERT_LE(island.At(x, y), plain.At(x, y));
          } else {
            ASSERT_EQ(island.At(x, y), plain.At(x, y))
                << "case " << &c - cases << " seed " << seed << " (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

// A window's island is the whole map's island there: the margins at the map's edges, none at the
// window's own edges, for every kind of edge.
TEST(IslandTest, WindowHasTheWholeMapsMargin) {
  static const struct {
    bool seaLeftRight, seaTopBottom, hwrap, vwrap;
  } cases[] = {
      {true, true, false, false},
      {true, false, false, false},
      {false, true, false, true},
      {true, true, true, false},
  };
  const uint32_t section = 16, size = 3 * section + 1;
  for (const auto& c : cases) {
    HeightGrid whole(size, size);
    for (uint32_t y = 0; y < size; ++y) {
      for (uint32_t x = 0; x < size; ++x) whole.At(x, y) = 0.25f + 0.001f * static_cast<float>(x);
    }
    static const uint32_t windows[][4] = {{0, 0, 9, 7}, {5, 1, 30, 45}, {40, 43, 9, 6}};
    for (const auto& w : windows) {
      HeightGrid window(w[2], w[3]);
      for (uint32_t y = 0; y < w[3]; ++y) {
        for (uint32_t x = 0; x < w[2]; ++x) window.At(x, y) = whole.At(w[0] + x, w[1] + y);
      }
      MakeIslandWindow(window, section, c.seaLeftRight, c.seaTopBottom, {c.hwrap, c.vwrap}, w[0],
                       w[1], size, size);
      HeightGrid island(size, size);
      for (uint32_t i = 0; i < size * size; ++i) island.Data()[i] = whole.Data()[i];
      MakeIsland(island, section, c.seaLeftRight, c.seaTopBottom, {c.hwrap, c.vwrap});
      for (uint32_t y = 0; y < w[3]; ++y) {
        for (uint32_t x = 0; x < w[2]; ++x) {
          ASSERT_EQ(window.At(x, y), island.At(w[0] + x, w[1] + y))
              << "case " << &c - cases << " window at " << w[0] << "," << w[1] << ": " << x << ","
              << y;
        }
      }
    }
  }
}

TEST(IslandTest, CeilingSinksSmoothlyToTheEdge) {
  // All land: the margin follows the ceiling, from just below 0 inside to -0.5 on the edge,
  // each point lower than the one inside it.
  HeightGrid grid(65, 65);
  std::fill(grid.Data(), grid.Data() + grid.Count(), 1.0f);
  MakeIsland(grid, 64, true, true, {});
  const uint32_t margin = IslandMargin(64);
  ASSERT_EQ(margin, 8u);
  EXPECT_EQ(grid.At(0, 32), -0.5f);
  EXPECT_EQ(grid.At(32, 64), -0.5f);
  EXPECT_EQ(grid.At(margin, 32), 1.0f);
  EXPECT_LT(grid.At(margin - 1, 32), 0.0f);
  EXPECT_GT(grid.At(margin - 1, 32), -0.01f);
  for (uint32_t x = 1; x < margin; ++x) EXPECT_LT(grid.At(x - 1, 32), grid.At(x, 32)) << x;
  EXPECT_EQ(IslandMargin(1), 3u);
  EXPECT_EQ(IslandMargin(256), 32u);
}

TEST(IslandTest, SmallMapsStillPreviewLargeOnes) {
  // Where the margin is an eighth of a section in both maps, the island of /sectionsize=32 is
  // every 8th point of the island of /sectionsize=256, bit for bit, as the plain maps are.
  HeightGrid small(129, 129), large(1025, 1025);
  for (HeightGrid* grid : {&small, &large}) {
    const uint32_t section = (grid->Width() - 1) / 4;
    Random random;
    random.Reseed(23);
    SeedLattice(*grid, random, 4, 4, section, 0.0f, true, true);
    Generate(*grid, random, section, 0.55f, 0.55f, {}, SilentProgress());
    MakeIsland(*grid, section, true, true, {});
  }
  for (uint32_t y = 0; y < 129; ++y) {
    for (uint32_t x = 0; x < 129; ++x) {
      ASSERT_EQ(small.At(x, y), large.At(8 * x, 8 * y)) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace zelvo
