#include "terrain/island.h"

#include <algorithm>

namespace zelvo {

namespace {

// The depth of the ceiling at the edge itself, the top of the sea range that edges are seeded
// from.
constexpr double kEdgeDepth = 0.5;

}  // namespace

uint32_t IslandMargin(uint32_t sectionSize) { return std::max<uint32_t>(3, sectionSize / 8); }

void MakeIsland(HeightGrid& grid, uint32_t sectionSize, bool seaLeftRight, bool seaTopBottom,
                GridEdges edges) {
  MakeIslandWindow(grid, sectionSize, seaLeftRight, seaTopBottom, edges, 0, 0, grid.Width(),
                   grid.Height());
}

void MakeIslandWindow(HeightGrid& grid, uint32_t sectionSize, bool seaLeftRight, bool seaTopBottom,
                      GridEdges edges, int64_t x0, int64_t y0, uint64_t mapWidth,
                      uint64_t mapHeight) {
  const bool sides = seaLeftRight && !edges.horizontalWrap;
  const bool ends = seaTopBottom && !edges.verticalWrap;
  if (!sides && !ends) return;
  const uint32_t margin = IslandMargin(sectionSize);
  // The distance of a window's column (row) from the nearer edge of the map, at most the margin.
  const auto fromEdge = [margin](int64_t at, uint64_t size) {
    const uint64_t v = static_cast<uint64_t>(at);
    return static_cast<uint32_t>(std::min<uint64_t>(std::min(v, size - 1 - v), margin));
  };
  // The ceiling at each distance from the edge, a float below 0 for every e < margin: at its
  // inner side -0.5 / margin^2, which is a normal float for any margin a grid can have.
  const auto ceiling = [&](uint32_t e) {
    const double t = static_cast<double>(margin - e) / margin;
    return static_cast<float>(-kEdgeDepth * t * t);
  };
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    const uint32_t fromEnds = ends ? fromEdge(y0 + y, mapHeight) : margin;
    for (uint32_t x = 0; x < grid.Width(); ++x) {
      const uint32_t fromSides = sides ? fromEdge(x0 + x, mapWidth) : margin;
      const uint32_t e = std::min(fromEnds, fromSides);
      if (e >= margin) continue;
      float& h = grid.At(x, y);
      h = std::min(h, ceiling(e));
    }
  }
}

}  // namespace zelvo
