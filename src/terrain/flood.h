// The one flood of a height grid, which every stage that routes water calls: depressions are
// filled from the outlets (the sea, the edges that do not wrap, or else the lowest point) by a
// priority flood, in one of two ways (flat lakes, or each raised point the next float above the
// point it drains to), and it gives each point the neighbour its water flows to and an order of
// the points in which each follows the point it drains to, so that what the water carries is
// added up, or what it cuts worked out, in one pass.
#ifndef ZELVO_TERRAIN_FLOOD_H_
#define ZELVO_TERRAIN_FLOOD_H_

#include <cstdint>

#include "core/memory.h"
#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"

namespace zelvo {

// How a depression is filled.
enum class FillMode {
  // Flat to its spill level: lakes. A point with no lower neighbour, on a flat or a lake floor,
  // drains to the neighbour from which the flood reached it, so water crosses flats and lakes.
  kFlatLakes,
  // Each raised point the next float above the level it was reached from: every point but an
  // outlet is strictly above the point it drains to.
  kNextFloatUp,
};

// A point's flow code: the low four bits are the direction of the neighbour its water flows to,
// in the order of core/wrapped_grid.h (0 west, 1 east, 2 north, 3 south, 4 north-west,
// 5 north-east, 6 south-west, 7 south-east), or kOutlet where the water leaves the map: the sea,
// a point on an edge that does not wrap, the lowest point of a map with neither. kFilled is added
// for a point that the filling raised. The higher bits (0x20 and up) are free for the callers.
inline constexpr uint8_t kOutlet = 8;
inline constexpr uint8_t kFilled = 0x10;
inline constexpr uint8_t kDirectionMask = 0x0F;

// The flood's result for a grid of a given size and edges, with its storage. The repeated column
// and row of a wrapped map are copies of the first.
struct Flood {
  Flood(uint32_t width, uint32_t height, GridEdges edges)
      : grid(width, height, edges), flow(width, height) {}
  // Whether the storage of the flow codes could be had; the order's is had by FloodHeights.
  bool Ok() const { return flow.Data() != nullptr; }

  // The point that `point`, one of the map's own, drains to, or WrappedGrid::kNone for an outlet.
  uint32_t Receiver(uint32_t point) const {
    const int d = flow.Data()[point] & kDirectionMask;
    return d == kOutlet ? WrappedGrid::kNone : grid.Neighbour(point, d);
  }

  WrappedGrid grid;
  Raster<uint8_t> flow;  // flow codes
  // The first `drained` entries: every point of the map's own that is not an outlet, each after the
  // point it drains to: from each outlet, depth first up the points that drain to it, so that a
  // river and its branches come together in memory. Beyond them, working storage: a point for
  // each point of the grid, kept for the next flood of the same grid; a caller done with the order
  // may give it back (ReleaseOrder).
  BlockVector<uint32_t> order;
  uint32_t drained = 0;

  void ReleaseOrder() {
    BlockVector<uint32_t>().swap(order);
    drained = 0;
  }
};

// The flood's rules, one for every fill mode:
// - Outlets: a point below 0 is sea, reached from the start. A height that is not a number counts
//   as sea. The land points on an edge that does not wrap are outlets reached at their own
//   height, and so is the land beside the sea (flowing to the sea); on a map with neither, the
//   lowest point (the first of equals in raster order) is the one outlet.
// - A point is reached from a neighbour already reached; one above the level of that neighbour
//   keeps its height, one at or below it is raised (kFilled, if it rises) when that neighbour is
//   the lowest waiting point: to its level (kFlatLakes) or the next float above (kNextFloatUp).
//   Of equally low waiting points, the last to wait goes first.
// - Each point that is not an outlet then drains to its steepest neighbour below it, the drop
//   divided by 1 or, on a diagonal, by the square root of 2; of equal slopes the first in the
//   direction order. With none below (on flats with kFlatLakes, or beside a NaN), to the
//   neighbour that reached it.
// The heights rise, never fall; the sea is left as it is. Runs the steepest descent on up to
// `threads` threads, with the same result on any number. Reports the step "Filling depressions"
// with a unit per eighth of the points to `progress`. Returns false, with the heights part filled,
// when the memory for the order or for the points waiting to spill cannot be had.
// REQUIRES: flood.Ok(), of the size of `heights`.
bool FloodHeights(HeightGrid& heights, FillMode mode, unsigned threads, Flood& flood,
                  Progress& progress);

// Each point's drainage area: the points whose water passes through it, itself included (an
// outlet counts the points that drain to it). REQUIRES: `area` of the flood's size.
void CountAreas(const Flood& flood, Raster<uint32_t>& area);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_FLOOD_H_
