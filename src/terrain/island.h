// A coast that never touches the frame: along each edge that has sea and does not wrap, no land
// within a margin of an eighth of a section (at least 3 points). Inside the margin the heights
// are held under a ceiling that sinks smoothly from just below 0 at its inner side to -0.5 at
// the edge; every point outside the margin keeps its height, bit for bit.
#ifndef ZELVO_TERRAIN_ISLAND_H_
#define ZELVO_TERRAIN_ISLAND_H_

#include <cstdint>

#include "core/raster.h"
#include "core/wrapped_grid.h"

namespace zelvo {

// The margin in points for a section size: sectionSize / 8, at least 3.
uint32_t IslandMargin(uint32_t sectionSize);

// Lowers the land near the sea edges: the left and right edges when seaLeftRight is on and the
// map does not wrap horizontally, the top and bottom edges when seaTopBottom is on and it does
// not wrap vertically. A point at distance e < margin from the nearest such edge (e = 0 on the
// edge) becomes min(h, -0.5 x ((margin - e) / margin)^2), which is below 0.
void MakeIsland(HeightGrid& grid, uint32_t sectionSize, bool seaLeftRight, bool seaTopBottom,
                GridEdges edges);

// MakeIsland on a window of a larger map: `grid` holds the map's points from column x0 and row
// y0 on, the map being mapWidth x mapHeight points; each point gets what MakeIsland gives it on
// the whole map. REQUIRES: the window lies within the map on the axes that do not wrap.
void MakeIslandWindow(HeightGrid& grid, uint32_t sectionSize, bool seaLeftRight, bool seaTopBottom,
                      GridEdges edges, int64_t x0, int64_t y0, uint64_t mapWidth,
                      uint64_t mapHeight);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_ISLAND_H_
