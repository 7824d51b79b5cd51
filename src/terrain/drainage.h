// Water on a finished map. Shallow depressions are breached (terrain/breach.h) and the rest are
// filled into flat lakes by the flood of terrain/flood.h; each point gets the neighbour its water
// flows to and the number of points that drain through it, and the lakes that hold water are
// marked; river beds are then carved into the heights, so that from every point a path whose height
// never rises leads to an outlet, and the heights agree with the water drawn on the map.
#ifndef ZELVO_TERRAIN_DRAINAGE_H_
#define ZELVO_TERRAIN_DRAINAGE_H_

#include <cstdint>

#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"
#include "terrain/breach.h"
#include "terrain/flood.h"

namespace zelvo {

// A flow code's mark (beside those of terrain/flood.h) for a filled point whose depression holds
// water: one that spills into a river (the point it spills to drains the river area or more).
// Smaller ones are dry flats.
inline constexpr uint8_t kLake = 0x20;

// The default drainage area, in points, from which water is a river: on a default map of
// 1025 x 1025 points it shows a few main rivers with their tributaries.
inline constexpr uint32_t kDefaultRiverArea = 300;

// How deep a river bed is carved below its banks, in heights: kBedDepth times the square root of
// the river's area over the river threshold (a river just at the threshold: kBedDepth), at most
// kMaxBedDepth. A grey level of the 8-bit heightmap is 1 / 255 high.
inline constexpr double kBedDepth = 0.004;
inline constexpr double kMaxBedDepth = 0.03;

// The water of one map, point for point, with the grid's size and edges.
struct Drainage {
  Drainage(uint32_t width, uint32_t height, GridEdges edges, uint32_t riverArea)
      : flood(width, height, edges), area(width, height), riverArea(riverArea) {}
  // Whether the storage could be had.
  bool Ok() const { return flood.Ok() && area.Data() != nullptr; }

  Flood flood;            // the flow codes, with kLake
  Raster<uint32_t> area;  // points whose water passes through the point, itself included
  uint32_t riverArea;     // the area, in points, from which a point is a river; at least 1
  BreachLimits breach = kDefaultBreach;  // how far channels are cut before the filling
  BreachTally breached;                  // what the last breaching did
};

// Makes the whole water of a map in `drainage` (by its edges and riverArea) and carves the river
// beds into `grid`: breaches the depressions within drainage.breach (none with a maxLength of 0),
// fills the rest flat (FillMode::kFlatLakes), counts each point's drainage area, marks the lakes
// (kLake), then lowers each river point that was not filled by a depth that grows with the square
// root of its area, never below the point it drains to and never from land (0 and above) into the
// sea. Filled points keep their spill level. Reports "Breaching depressions" (unless maxLength is
// 0), "Filling depressions", then "Routing water" with a unit per eighth of the points.
// The flood's steepest descent runs on up to `threads` threads, with the same result on any number;
// the rest on one. Gives back the flood's order when done. Returns false, with the grid unchanged
// or part filled, when the memory for its working storage cannot be had. REQUIRES: drainage has the
// grid's size and storage.
bool RouteWater(HeightGrid& grid, Drainage& drainage, unsigned threads, Progress& progress);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_DRAINAGE_H_
