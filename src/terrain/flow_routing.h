// Where water runs on a height grid: every land point (height 0 or more) drains to one of its
// eight neighbours, the steepest way down once the depressions are filled, until it reaches the
// sea (a point below 0), an edge that does not wrap, or, on a map with neither, its lowest point.
// The points come in an order in which each follows the point it drains to, so the water that
// gathers at each point is counted in one pass.
#ifndef ZELVO_TERRAIN_FLOW_ROUTING_H_
#define ZELVO_TERRAIN_FLOW_ROUTING_H_

#include <cstdint>
#include <vector>

#include "core/memory.h"
#include "core/raster.h"

namespace zelvo {

// The routing of one grid, indexed like the grid (x + y * width).
struct FlowRouting {
  // The point each point drains to; the point itself for the sea, for an outlet (a land point on
  // an edge that does not wrap, or the lowest point of a map without sea or such an edge), and
  // for the last column (row) of a wrapped map, which copies the first.
  BlockVector<uint32_t> receiver;
  // The land points other than the copies, each after the point it drains to: from each point
  // that drains to the sea or out of the map, depth first up the points that drain to it.
  BlockVector<uint32_t> order;
  // Land points whose water passes through each point, the point itself included; 0 at sea.
  BlockVector<uint32_t> area;
  // Heights with every depression filled to its spill level and made to drain: each land point
  // strictly above the point it drains to (the next float up across a filled lake).
  BlockVector<float> filled;
};

// Routes the water of `grid`. With a wrap flag the last column (row) is a copy of the first and
// the map is a ring of width - 1 columns (height - 1 rows). Ties between equal heights and equal
// slopes are broken by a fixed rule, so the result depends on the heights alone; the receivers
// are found on up to `threads` threads with the same result.
void RouteFlow(const HeightGrid& grid, bool horizontalWrap, bool verticalWrap, unsigned threads,
               FlowRouting& drainage);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_FLOW_ROUTING_H_
