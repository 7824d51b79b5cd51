// Erosion of a finished height grid: water that gathers along the drainage cuts valleys (the
// stream-power law, solved implicitly along the drainage order), and slopes steeper than a talus
// angle shed material to their lower neighbours (thermal erosion). Only land is eroded: the sea
// (heights below 0, and NaN, as in the flood) is left as it is and no land point goes below 0, so
// the coast stays where it was, point for point. Every step gives the same bits on any number of
// threads.
#ifndef ZELVO_TERRAIN_ERODE_H_
#define ZELVO_TERRAIN_ERODE_H_

#include <cstdint>

#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"
#include "terrain/flood.h"

namespace zelvo {

// The strength of /erode without a value, and the range /erode= accepts.
inline constexpr float kDefaultErosionStrength = 0.5f;
inline constexpr float kMinErosionStrength = 0.05f;
inline constexpr float kMaxErosionStrength = 2.0f;

// Steps of erosion at a strength: 40 per unit of strength, at least 1.
uint32_t ErosionSteps(float strength);

// Erodes `grid` with the given strength, reporting "Eroding" with one unit per step to
// `progress`. Slopes are measured per grid step; the erodibility grows with the square root of the
// section size (sectionSize grid steps; up to 1.5 times that at 256) and the talus angle is 1/256
// a grid step (a little steeper above 256), so that a map of smaller sections, the same land on a
// coarser grid, erodes alike; at the default 256 they are 0.1 and 1/256. With a wrap flag the last
// column (row) is a copy of the first and stays one. The water is routed by the flood with the
// next float up (FillMode::kNextFloatUp). Uses up to `threads` threads; the result does not depend
// on their number. Returns false, with the grid part eroded, when the memory for its working
// storage cannot be had.
// REQUIRES: strength within [kMinErosionStrength, kMaxErosionStrength], sectionSize >= 1.
bool Erode(HeightGrid& grid, float strength, uint32_t sectionSize, GridEdges edges,
           unsigned threads, Progress& progress);

// One implicit step of stream-power erosion, dh/dt = -K A^0.5 S, along the flood's drainage order
// with the drainage areas of CountAreas: each land point, after the point it drains to, becomes (h
// + F r) / (1 + F) with F = erodibility x sqrt(area) / distance (1 or sqrt 2 grid steps) and r the
// new height of its receiver, or 0 when that is sea. A point below its receiver (in a depression)
// is raised toward it: the basin fills with what the water brings. Outlets keep their height; no
// land point goes below 0.
void ApplyStreamPower(HeightGrid& grid, const Flood& flood, const Raster<uint32_t>& area,
                      double erodibility);

// `steps` steps of thermal erosion over the four side neighbours: a land point whose largest drop
// d exceeds `talus` moves half of d - talus to its lower neighbours, in proportion to each drop;
// what goes to the sea is lost, and no land point goes below 0. In each step all points move at
// once, from the heights before the step (`scratch`, of the grid's size, holds a second set of
// heights). Returns false, with the grid part eroded, when the memory for a band's working storage
// cannot be had.
bool ApplyThermal(HeightGrid& grid, float talus, GridEdges edges, unsigned threads, uint32_t steps,
                  HeightGrid& scratch);

// Olsen's erosion score of the land (points at 0 or above): for each such point its steepest
// drop, the largest absolute difference to a side neighbour; the score is the standard deviation
// of these over their mean (0 without land or slope). Eroded land, with its flat valley floors
// and steep sides, scores higher than the uniform roughness of a fresh map.
double ErosionScore(const HeightGrid& grid, GridEdges edges);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_ERODE_H_
