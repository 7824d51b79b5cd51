// The steepness of the ground: at each point the tangent of its slope, from Horn's 3 x 3 gradient
// of the heights with the sea raised to sea level, a section taken as ten height units across
// (the scale the hillshade's default z-factor of sectionsize / 10 gives the relief).
#ifndef ZELVO_TERRAIN_SLOPE_H_
#define ZELVO_TERRAIN_SLOPE_H_

#include <cstdint>

#include "core/raster.h"
#include "core/wrapped_grid.h"

namespace zelvo {

// Fills `slope` with the tangent of the slope at every point: 0 on flat ground and on the sea, 1
// at 45 degrees. Across an edge that wraps the window takes the points on the other side (the
// first and last column, or row, are the same points, and get the same slope); beyond an edge
// that does not, it repeats the edge point. A height below 0, or NaN, counts as 0. The gradient
// is worked out in double and rounded to float once. Works on up to `threads` threads, with the
// same result for any number. Returns false, with the slope unspecified, when working memory
// cannot be had.
// REQUIRES: slope has the grid's size and storage; sectionSize >= 1.
bool ComputeSlope(const HeightGrid& grid, uint32_t sectionSize, GridEdges edges,
                  Raster<float>& slope, unsigned threads = 1);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_SLOPE_H_
