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
  const bool sides = seaLeftRight && !edges.horizontalWrap;
  const bool ends = seaTopBottom && !edges.verticalWrap;
  if (!sides && !ends) return;
  const uint32_t margin = IslandMargin(sectionSize);
  const uint32_t width = grid.Width();
  const uint32_t height = grid.Height();
  // The ceiling at each distance from the edge, a float below 0 for every e < margin: at its
  // inner side -0.5 / margin^2, which is a normal float for any margin a grid can have.
  const auto ceiling = [&](uint32_t e) {
    const double t = static_cast<double>(margin - e) / margin;
    return static_cast<float>(-kEdgeDepth * t * t);
  };
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t fromEnds = ends ? std::min(y, height - 1 - y) : UINT32_MAX;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t fromSides = sides ? std::min(x, width - 1 - x) : UINT32_MAX;
      const uint32_t e = std::min(fromEnds, fromSides);
      if (e >= margin) continue;
      float& h = grid.At(x, y);
      h = std::min(h, ceiling(e));
    }
  }
}

}  // namespace zelvo
