#include "core/wrapped_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo {
namespace {

constexpr uint32_t kNone = WrappedGrid::kNone;

// Every direction and its opposite lead back to the start, one step each way.
TEST(WrappedGridTest, OppositeDirectionsCancel) {
  for (int d = 0; d < 8; ++d) {
    EXPECT_EQ(kDirectionDx[Opposite(d)], -kDirectionDx[d]) << d;
    EXPECT_EQ(kDirectionDy[Opposite(d)], -kDirectionDy[d]) << d;
    EXPECT_EQ(Opposite(Opposite(d)), d) << d;
    EXPECT_EQ(d < kSides, kDirectionDx[d] == 0 || kDirectionDy[d] == 0) << d;
  }
}

// The neighbours of corner and inner points of a 5 x 4 grid, in the direction order, with each
// kind of edges: across a wrapped edge the repeated column (row) is skipped.
TEST(WrappedGridTest, NeighboursAcrossTheEdges) {
  static const struct {
    const char* name;
    GridEdges edges;
    uint32_t x, y;
    uint32_t neighbours[8];  // x + 5 y, by direction: W, E, N, S, NW, NE, SW, SE
  } cases[] = {
      {"open, top left", {}, 0, 0, {kNone, 1, kNone, 5, kNone, kNone, kNone, 6}},
      {"open, inner", {}, 2, 1, {6, 8, 2, 12, 1, 3, 11, 13}},
      {"open, bottom right", {}, 4, 3, {18, kNone, 14, kNone, 13, kNone, kNone, kNone}},
      {"hwrap, top left", {true, false}, 0, 0, {3, 1, kNone, 5, kNone, kNone, 8, 6}},
      {"hwrap, last own column", {true, false}, 3, 1, {7, 5, 3, 13, 2, 0, 12, 10}},
      {"vwrap, top left", {false, true}, 0, 0, {kNone, 1, 10, 5, kNone, 11, kNone, 6}},
      {"both, top left", {true, true}, 0, 0, {3, 1, 10, 5, 13, 11, 8, 6}},
  };
  for (const auto& c : cases) {
    const WrappedGrid grid(5, 4, c.edges);
    const uint32_t p = c.x + 5 * c.y;
    uint32_t gathered[8];
    grid.Gather(p, c.x, c.y, gathered);
    for (int d = 0; d < 8; ++d) {
      EXPECT_EQ(grid.Neighbour(p, d), c.neighbours[d]) << c.name << ", direction " << d;
      EXPECT_EQ(gathered[d], c.neighbours[d]) << c.name << ", direction " << d;
    }
  }
  const WrappedGrid both(5, 4, {true, true});
  EXPECT_EQ(both.Columns(), 4u);
  EXPECT_EQ(both.Rows(), 3u);
  EXPECT_EQ(both.Count(), 12u);
  EXPECT_FALSE(both.OnOpenEdge(0, 0));
  const WrappedGrid open(5, 4, {});
  EXPECT_TRUE(open.OnOpenEdge(4, 2));
  EXPECT_FALSE(open.OnOpenEdge(3, 2));
  // A grid one point across does not wrap; a ring of one point is no neighbour of itself.
  EXPECT_FALSE(WrappedGrid(1, 4, {true, false}).Edges().horizontalWrap);
  EXPECT_EQ(WrappedGrid(2, 2, {true, true}).Neighbour(0, 0), kNone);
}

TEST(WrappedGridTest, AxisStepsReadTheRepeatedPoint) {
  static const struct {
    uint32_t i;
    int64_t delta;
    bool wrap;
    uint32_t expected;  // along an axis of 9 points
  } cases[] = {
      {0, -1, false, kNone}, {0, -1, true, 7}, {8, 1, false, kNone}, {8, 1, true, 1},
      {7, 1, true, 8},       {2, -4, true, 6}, {6, 2, false, 8},     {8, -8, false, 0},
  };
  for (const auto& c : cases) {
    const uint32_t distance = static_cast<uint32_t>(c.delta < 0 ? -c.delta : c.delta);
    EXPECT_EQ(c.delta < 0 ? AxisBack(c.i, distance, 9, c.wrap) : AxisOn(c.i, distance, 9, c.wrap),
              c.expected)
        << c.i << " by " << c.delta << (c.wrap ? " wrapped" : "");
  }
}

TEST(WrappedGridTest, RepeatedEdgesCopyTheFirst) {
  Raster<int> raster(3, 3);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 3; ++x) raster.At(x, y) = static_cast<int>(10 * y + x);
  }
  CopyRepeatedEdges(raster, {true, true});
  const int expected[3][3] = {{0, 1, 0}, {10, 11, 10}, {0, 1, 0}};
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(raster.At(x, y), expected[y][x]) << x << "," << y;
  }
}

}  // namespace
}  // namespace zelvo
