// Mountains raised and carved: the land of a finished height grid becomes an uplift map (where and
// how fast the land rises), and the land, started at the coast's level, rises while rivers cut it
// down (stream power, solved implicitly along the drainage, m = 0.5, n = 1) and its slopes creep
// (a hillslope term), until the two balance: a steady state. The sea keeps every point and bit it
// had, so the coast does not move; the land is then scaled so that its highest point has the
// height of the finished grid's highest land. The water is routed to a receiver drawn among the
// lower neighbours, in proportion to the slope, by a hash of the point, so valleys are not held to
// the grid's eight directions. Same bits on any number of threads.
#ifndef ZELVO_TERRAIN_UPLIFT_H_
#define ZELVO_TERRAIN_UPLIFT_H_

#include <cstdint>

#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"

namespace zelvo {

// How a run of Uplift went, for tests and benchmarks.
struct UpliftReport {
  uint32_t levels = 0;    // grids worked on, coarsest to the map's own
  uint32_t steps = 0;     // steps on all of them
  double lastChange = 0;  // the largest change of a land height in the last step on the map's
                          // own grid, over the highest land height then
  bool steady = false;    // whether lastChange fell below kUpliftTolerance
};

// The steady state is reached when no land height changes by more than this share of the highest
// land height in a step.
inline constexpr double kUpliftTolerance = 1e-4;

// Raises and carves the land of `grid` (points at 0 or above; the sea is below 0, or NaN) as above,
// reporting "Uplifting" with a unit per step to `progress`. The steady state is reached first on a
// grid up to 8 times coarser, then refined level by level. With a wrap flag the last column (row)
// is a copy of the first and stays one. Uses up to `threads` threads; the result does not depend
// on their number. Returns false, with the land part made, when the memory for its working storage
// cannot be had. REQUIRES: sectionSize >= 1.
bool Uplift(HeightGrid& grid, uint32_t sectionSize, GridEdges edges, unsigned threads,
            Progress& progress, UpliftReport* report = nullptr);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_UPLIFT_H_
