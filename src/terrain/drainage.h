// Water on a finished map. Depressions are filled into flat lakes by a priority flood from the
// outlets (the sea, the edges that do not wrap, or else the lowest point); each point gets the
// neighbour its water flows to and the number of points that drain through it; river beds are then
// carved into the heights, so that from every point a path whose height never rises leads to an
// outlet, and the heights agree with the water drawn on the map.
#ifndef ZELVO_TERRAIN_DRAINAGE_H_
#define ZELVO_TERRAIN_DRAINAGE_H_

#include <cstdint>

#include "core/progress.h"
#include "core/raster.h"

namespace zelvo {

// A point's flow code: the low four bits are the direction of the neighbour its water flows to,
// 0 east and on clockwise (1 south-east, 2 south, ..., 7 north-east; row 0 is north), or kOutlet
// where the water leaves the map (the sea, an edge that does not wrap, the lowest point of a map
// with neither). kFilled is added for a point that the filling raised, the flat floor of a filled
// depression; kLake for a filled point whose depression holds water: one that spills into a river
// (the point it spills to drains the river area or more). Smaller ones are dry flats.
inline constexpr uint8_t kOutlet = 8;
inline constexpr uint8_t kFilled = 0x10;
inline constexpr uint8_t kLake = 0x20;
inline constexpr uint8_t kDirectionMask = 0x0F;

// The default drainage area, in points, from which water is a river: on a default map of
// 1025 x 1025 points it shows a few main rivers with their tributaries.
inline constexpr uint32_t kDefaultRiverArea = 300;

// How deep a river bed is carved below its banks, in heights: kBedDepth times the square root of
// the river's area over the river threshold (a river just at the threshold: kBedDepth), at most
// kMaxBedDepth. A grey level of the 8-bit heightmap is 1 / 255 high.
inline constexpr double kBedDepth = 0.004;
inline constexpr double kMaxBedDepth = 0.03;

// How the grid's edges join. A wrapped map repeats its first column as its last (its first row as
// its last): the water runs on the distinct points, and the repeated ones are copies.
struct GridEdges {
  bool horizontalWrap = false;
  bool verticalWrap = false;
};

// The water of one map, point for point, with the grid's width and height.
struct Drainage {
  Drainage(uint32_t width, uint32_t height, GridEdges edges, uint32_t riverArea)
      : flow(width, height), area(width, height), edges(edges), riverArea(riverArea) {}
  // Whether the storage could be had.
  bool Ok() const { return flow.Data() != nullptr && area.Data() != nullptr; }

  Raster<uint8_t> flow;   // flow codes
  Raster<uint32_t> area;  // points whose water passes through the point, itself included
  GridEdges edges;
  uint32_t riverArea;  // the area, in points, from which a point is a river; at least 1
};

// The point that point (x, y) drains to, by its flow code. Returns false for an outlet. A repeated
// point of a wrapped map drains as the point it repeats.
bool Receiver(const Raster<uint8_t>& flow, GridEdges edges, uint32_t x, uint32_t y,
              uint32_t* receiverX, uint32_t* receiverY);

// Fills every depression of `grid` up to its spill level (the heights rise, never fall; the sea,
// below 0, is left as it is) and writes each point's flow code to `flow`. A point flows to its
// steepest neighbour below it (the drop divided by 1, or by the square root of 2 on a diagonal; of
// equal slopes the first clockwise from east); a point with no lower neighbour, on a flat or the
// floor of a filled depression, flows to the neighbour from which the flood reached it, so that
// the water crosses flats and lakes to where they spill. Returns the number of points reached,
// all the distinct ones. `scratch` is working storage, left unspecified. Reports the step
// "Filling depressions" with a unit per eighth of the points. Returns 0, with the grid part
// filled, when the memory for the points waiting to spill cannot be had.
// REQUIRES: flow and scratch have the grid's size and storage.
uint32_t FillDepressions(HeightGrid& grid, GridEdges edges, Raster<uint8_t>& flow,
                         Raster<uint32_t>& scratch, Progress& progress);

// Makes the whole water of a map in `drainage` (by its edges and riverArea) and carves the river
// beds into `grid`: fills the depressions, counts each point's drainage area, marks the lakes
// (kLake), then lowers each river point that was not filled by a depth that grows with the square
// root of its area, never below the point it drains to and never from land (0 and above) into the
// sea. Filled points keep their spill level. Reports "Filling depressions", then "Routing water"
// with a unit per eighth of the points. Returns false, with the grid unchanged or part filled, when
// the memory for its working storage cannot be had. REQUIRES: drainage has the grid's size and
// storage.
bool RouteWater(HeightGrid& grid, Drainage& drainage, Progress& progress);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_DRAINAGE_H_
