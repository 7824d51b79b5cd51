#include "terrain/field_window.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>

#include "terrain/generate.h"
#include "terrain/lattice.h"

namespace zelvo {
namespace {

std::string Describe(const FieldShape& f) {
  std::ostringstream out;
  out << f.widthInSections << "x" << f.heightInSections << " of " << f.sectionSize << " roughness "
      << f.roughness << " waterlevel " << f.waterLevel << (f.seaLeftRight ? " sea-lr" : "")
      << (f.seaTopBottom ? " sea-tb" : "") << (f.edges.horizontalWrap ? " hwrap" : "")
      << (f.edges.verticalWrap ? " vwrap" : "");
  return out.str();
}

// The whole map, made as a run makes it.
void WholeMap(HeightGrid& grid, int32_t seed, const FieldShape& f) {
  Random random;
  random.Reseed(static_cast<uint32_t>(seed));
  SeedLattice(grid, random, f.widthInSections, f.heightInSections, f.sectionSize, f.waterLevel,
              f.seaLeftRight, f.seaTopBottom);
  CopyWrappedEdges(grid, f.widthInSections, f.heightInSections, f.sectionSize, f.edges);
  Generate(grid, random, f.sectionSize, f.roughness, f.roughness, f.edges, SilentProgress());
}

// Where the window's points lie on the map: around the ring on an axis that wraps.
uint32_t OnMap(int64_t v, bool wrap, uint64_t last) {
  if (!wrap) return static_cast<uint32_t>(v);
  const int64_t m = v % static_cast<int64_t>(last);
  return static_cast<uint32_t>(m < 0 ? m + static_cast<int64_t>(last) : m);
}

// Every window, of any size and place, holds the bits of the map made whole there: at the
// corners and borders of the map, across a seam that wraps, one point wide, the whole map, for
// every kind of edge, water level and roughness (a negative one changes the sign of every other
// level), and section sizes from 1 (the lattice alone) up.
TEST(FieldWindowTest, EveryWindowEqualsTheWholeMapThere) {
  static const FieldShape shapes[] = {
      {1, 1, 2, 0.55f, 0.0f, true, true, {false, false}},
      {3, 2, 8, 0.55f, 0.0f, true, true, {false, false}},
      {2, 3, 16, 0.62f, 0.1f, true, false, {false, false}},
      {3, 2, 8, 0.55f, 0.0f, false, true, {true, false}},
      {2, 3, 8, 0.5f, -0.2f, false, false, {false, true}},
      {3, 3, 8, 0.55f, 0.0f, false, false, {true, true}},
      {1, 1, 16, 0.55f, 0.0f, true, true, {true, true}},  // the ring one section round
      {1, 2, 4, -0.7f, 0.0f, true, true, {true, false}},
      {4, 3, 1, 0.55f, 0.3f, true, true, {false, false}},  // no level: every point a corner
      {2, 2, 32, 0.0f, 0.0f, false, true, {false, false}},
  };
  for (const FieldShape& f : shapes) {
    const uint32_t W = static_cast<uint32_t>(f.LastX()) + 1,
                   H = static_cast<uint32_t>(f.LastY()) + 1;
    HeightGrid whole(W, H);
    WholeMap(whole, 37, f);
    const int64_t ringW = f.edges.horizontalWrap ? W - 1 : 0,
                  ringH = f.edges.verticalWrap ? H - 1 : 0;
    const struct {
      int64_t x0, y0;
      uint32_t width, height;
    } windows[] = {
        {0, 0, W, H},
        {0, 0, 1, 1},
        {W - 1, H - 1, 1, 1},
        {W / 3, H / 4, W / 2 + 1, H / 2},
        {1, 0, W - 1, 3},
        {0, H - 2, W, 2},
        {W / 2, 1, 1, H - 1},
        // Across the seams, where the axis wraps (and plain windows where it does not).
        {-ringW / 2 - 1, -ringH / 3 - 1, W / 2 + 1, H / 2 + 1},
        {ringW - 2, ringH - 1, 5, 4},
        {ringW ? 3 * ringW + 1 : 1, ringH ? -2 * ringH : 0, W - 1, H - 1},
    };
    for (const auto& r : windows) {
      if (r.width == 0 || r.height == 0) continue;
      if (!f.edges.horizontalWrap && (r.x0 < 0 || r.x0 + r.width > W)) continue;
      if (!f.edges.verticalWrap && (r.y0 < 0 || r.y0 + r.height > H)) continue;
      HeightGrid window(r.width, r.height);
      ASSERT_TRUE(GenerateWindow(window, 37, f, r.x0, r.y0, SilentProgress()));
      int wrong = 0;
      for (uint32_t y = 0; y < r.height && wrong < 3; ++y) {
        for (uint32_t x = 0; x < r.width && wrong < 3; ++x) {
          const uint32_t mx = OnMap(r.x0 + x, f.edges.horizontalWrap, f.LastX());
          const uint32_t my = OnMap(r.y0 + y, f.edges.verticalWrap, f.LastY());
          if (std::bit_cast<uint32_t>(window.At(x, y)) !=
              std::bit_cast<uint32_t>(whole.At(mx, my))) {
            ADD_FAILURE() << Describe(f) << ": window at " << r.x0 << "," << r.y0 << " of "
                          << r.width << "x" << r.height << ": point " << x << "," << y << " is "
                          << window.At(x, y) << ", the map's " << whole.At(mx, my);
            ++wrong;
          }
        }
      }
    }
  }
}

// A tile of a world far too large to make whole (1,048,577 points a side) equals the four tiles
// of half its size inside it, and the tile beside it shares its edge column: every draw is
// reached by its number in the world's order, beyond 2^32 of them.
TEST(FieldWindowTest, TileOfAHugeWorldEqualsTheSmallerTilesInside) {
  const FieldShape world{4096, 4096, 256, 0.55f, 0.0f, true, true, {false, false}};
  const int64_t x0 = 1024 * 517, y0 = 1024 * 300;
  HeightGrid big(1025, 1025);
  ASSERT_TRUE(GenerateWindow(big, 5, world, x0, y0, SilentProgress()));
  for (const int64_t dy : {0, 512}) {
    for (const int64_t dx : {0, 512}) {
      HeightGrid small(513, 513);
      ASSERT_TRUE(GenerateWindow(small, 5, world, x0 + dx, y0 + dy, SilentProgress()));
      for (uint32_t y = 0; y < 513; ++y) {
        for (uint32_t x = 0; x < 513; ++x) {
          ASSERT_EQ(std::bit_cast<uint32_t>(small.At(x, y)),
                    std::bit_cast<uint32_t>(
                        big.At(static_cast<uint32_t>(dx) + x, static_cast<uint32_t>(dy) + y)))
              << dx << "," << dy << ": " << x << "," << y;
        }
      }
    }
  }
  HeightGrid right(1025, 1025);
  ASSERT_TRUE(GenerateWindow(right, 5, world, x0 + 1024, y0, SilentProgress()));
  for (uint32_t y = 0; y < 1025; ++y) {
    ASSERT_EQ(std::bit_cast<uint32_t>(right.At(0, y)), std::bit_cast<uint32_t>(big.At(1024, y)))
        << y;
  }
  // The world's first draw, its top left corner, from the sea's range.
  HeightGrid corner(1, 1);
  ASSERT_TRUE(GenerateWindow(corner, 5, world, 0, 0, SilentProgress()));
  EXPECT_LT(corner.At(0, 0), -0.5f);
}

}  // namespace
}  // namespace zelvo
