#include "terrain/uplift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/random.h"
#include "terrain/generate.h"
#include "terrain/lattice.h"
#include "testing/recording_progress.h"

namespace zelvo {
namespace {

std::vector<uint32_t> Bits(const HeightGrid& grid) {
  std::vector<uint32_t> bits;
  for (size_t i = 0; i < grid.Count(); ++i) bits.push_back(std::bit_cast<uint32_t>(grid.Data()[i]));
  return bits;
}

bool IsLand(float h) { return h >= 0.0f; }

float HighestLand(const HeightGrid& grid) {
  float highest = -1.0f;
  for (size_t i = 0; i < grid.Count(); ++i) {
    if (IsLand(grid.Data()[i])) highest = std::max(highest, grid.Data()[i]);
  }
  return highest;
}

// A map of sections of `section` points that fill the grid, from `seed`, as a run makes it.
void Generated(HeightGrid& grid, uint32_t seed, uint32_t section, bool sea, GridEdges edges) {
  const uint32_t w = (grid.Width() - 1) / section, h = (grid.Height() - 1) / section;
  Random random;
  random.Reseed(seed);
  SeedLattice(grid, random, w, h, section, 0.0f, sea, sea);
  CopyWrappedEdges(grid, w, h, section, edges);
  Generate(grid, random, section, 0.55f, 0.55f, edges, SilentProgress());
}

// A cone of land in a sea, peak 2 off the middle, a NaN and a deep hole in the sea, and a lone
// land point in the sea: the small fixtures where a sea point could be touched, the highest point
// missed or a point left below its neighbours.
void Cone(HeightGrid& grid) {
  const double cx = grid.Width() / 2.0 + 2, cy = grid.Height() / 2.0;
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) {
      const double r = std::hypot(x - cx, y - cy);
      grid.At(x, y) = static_cast<float>(0.8 - r / 12.0);
    }
  }
  grid.At(1, 1) = std::numeric_limits<float>::quiet_NaN();
  grid.At(2, 1) = -1e30f;
  grid.At(3, grid.Height() - 3) = 0.25f;
}

// Land to the frame on every side, no sea and no wrap: the open edges are the base level.
void Dome(HeightGrid& grid) {
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    for (uint32_t x = 0; x < grid.Width(); ++x) {
      const double dx = x - grid.Width() / 2.0, dy = y - grid.Height() / 2.0;
      grid.At(x, y) = static_cast<float>(1.0 - (dx * dx + dy * dy) / 2000.0);
    }
  }
}

struct Case {
  const char* name;
  uint32_t width, height, section;
  GridEdges edges;
  std::function<void(HeightGrid&)> make;
};

const Case kCases[] = {
    {"cone with a NaN sea point", 41, 33, 8, {}, Cone},
    {"dome to the open edges", 33, 33, 16, {}, Dome},
    {"island", 129, 129, 32, {}, [](HeightGrid& g) { Generated(g, 37, 32, true, {}); }},
    {"island of sections of 16",
     97,
     65,
     16,
     {},
     [](HeightGrid& g) { Generated(g, 5, 16, true, {}); }},
    {"wrapped across, sea above and below",
     129,
     65,
     32,
     {true, false},
     [](HeightGrid& g) {
       Generated(g, 3, 32, true, {true, false});
     }},
    {"wrapped both ways",
     129,
     129,
     32,
     {true, true},
     [](HeightGrid& g) {
       Generated(g, 8, 32, false, {true, true});
     }},
    {"all sea", 17, 17, 16, {}, [](HeightGrid& g) { std::fill_n(g.Data(), g.Count(), -0.5f); }},
};

// Whether a land point drains: some neighbour lies strictly lower (the sea counts as lower), or
// it lies on an edge that does not wrap.
bool Drains(const HeightGrid& grid, const WrappedGrid& ring, uint32_t x, uint32_t y) {
  const uint32_t p = x + y * ring.Width();
  if (ring.OnOpenEdge(x, y)) return true;
  uint32_t n[8];
  ring.Gather(p, x, y, n);
  for (const uint32_t q : n) {
    if (q != WrappedGrid::kNone && !(grid.Data()[q] >= grid.Data()[p])) return true;
  }
  return false;
}

TEST(UpliftTest, KeepsTheSeaAndTheHighestPointAndDrainsAtSteadyState) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeightGrid plain(c.width, c.height), grid(c.width, c.height);
    c.make(plain);
    std::copy(plain.Data(), plain.Data() + plain.Count(), grid.Data());
    UpliftReport report;
    ASSERT_TRUE(Uplift(grid, c.section, c.edges, 1, SilentProgress(), &report));
    const WrappedGrid ring(c.width, c.height, c.edges);
    uint32_t changed = 0, pits = 0;
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        const float before = plain.At(x, y), after = grid.At(x, y);
        // The sea bit for bit; the land stays land.
        if (!IsLand(before)) {
          EXPECT_EQ(std::bit_cast<uint32_t>(after), std::bit_cast<uint32_t>(before))
              << x << "," << y;
          continue;
        }
        ASSERT_TRUE(IsLand(after)) << x << "," << y;
        changed += after != before;
        if (x < ring.Columns() && y < ring.Rows() && !Drains(grid, ring, x, y)) ++pits;
      }
    }
    EXPECT_EQ(std::bit_cast<uint32_t>(HighestLand(grid)),
              std::bit_cast<uint32_t>(HighestLand(plain)));
    // No pit or flat on land; a map with neither sea nor open edge drains to its one lowest point.
    EXPECT_LE(pits, c.edges.horizontalWrap && c.edges.verticalWrap ? 1u : 0u);
    EXPECT_TRUE(report.steady) << report.lastChange;
    EXPECT_LT(report.lastChange, kUpliftTolerance);
    if (HighestLand(plain) > 0.0f) {
      EXPECT_GT(changed, 0u);
    }
    // A wrapped map's repeated column and row are copies of the first.
    for (uint32_t y = 0; y < c.height && c.edges.horizontalWrap; ++y) {
      EXPECT_EQ(grid.At(c.width - 1, y), grid.At(0, y));
    }
    for (uint32_t x = 0; x < c.width && c.edges.verticalWrap; ++x) {
      EXPECT_EQ(grid.At(x, c.height - 1), grid.At(x, 0));
    }
  }
}

TEST(UpliftTest, SameBitsOnAnyNumberOfThreads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> first;
    for (const unsigned threads : {1u, 2u, 7u}) {
      HeightGrid grid(c.width, c.height);
      c.make(grid);
      ASSERT_TRUE(Uplift(grid, c.section, c.edges, threads, SilentProgress()));
      if (first.empty()) {
        first = Bits(grid);
      } else {
        EXPECT_EQ(Bits(grid), first) << threads << " threads";
      }
    }
  }
}

// Coarse to fine, from 17 points a side to the map's 129, each step one unit of "Uplifting".
TEST(UpliftTest, RefinesFromACoarserGridAndReportsItsSteps) {
  HeightGrid grid(129, 129);
  Generated(grid, 37, 32, true, {});
  RecordingProgress progress;
  UpliftReport report;
  ASSERT_TRUE(Uplift(grid, 32, {}, 2, progress, &report));
  EXPECT_EQ(report.levels, 4u);
  EXPECT_EQ(progress.text, "Uplifting" + std::string(report.steps, '.') + "\n");
}

}  // namespace
}  // namespace zelvo
