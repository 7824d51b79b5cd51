// Breaching of depressions before they are filled (least-cost breaching, after Lindsay 2016): from
// the bottom of each pit, the cheapest channel through its rim to a lower point is searched for
// and, when it is shallow and short enough, cut into the heights as a steady descent, so that the
// pit drains; a pit that cannot be breached is left to the flood of terrain/flood.h, which fills
// it into a lake. Small hollows go; deep or wide basins stay.
#ifndef ZELVO_TERRAIN_BREACH_H_
#define ZELVO_TERRAIN_BREACH_H_

#include <cstdint>

#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"

namespace zelvo {

// How far a cut may go. A channel is cut only through points at most maxDepth above the pit's
// height, and at most maxLength steps long (a step to any of the eight neighbours, the lower point
// it ends at included). maxLength 0: nothing is breached.
struct BreachLimits {
  double maxDepth = 0.0;   // in heights; a grey level of the 8-bit heightmap is 1 / 255
  uint32_t maxLength = 0;  // in steps
};

// The limits of /rivers, chosen on default maps (docs/terrain.md says how): a cut no deeper than
// the deepest river bed (0.03, about 8 grey levels) and an eighth of a default section long. The
// hollows of the midpoint field go; basins walled in higher stay and are filled into lakes.
inline constexpr BreachLimits kDefaultBreach{0.03, 32};

// How much of a channel's height each step down from the pit takes, in heights: the channel is
// lowered to the pit's height minus this much a step, or to an even descent to the lower point
// it ends at if that is reached sooner, and never below 0 (land stays land).
inline constexpr double kBreachStep = 1.0e-5;

// What a breaching did, for measures.
struct BreachTally {
  uint32_t pits = 0;      // points of land lower than none of their neighbours, water outlets aside
  uint32_t breached = 0;  // pits whose channel was cut
  uint32_t drained = 0;   // pits that a channel cut before them had drained already
};

// Breaches the pits of `heights` on `grid` within `limits`. A pit is a point of land (0 and above)
// of the map's own, on no edge that does not wrap, no neighbour of which is lower (a neighbour
// that is not a number counts as lower). The pits are taken lowest first (of equal heights, the
// first in raster order); one that a channel cut before it has drained is passed over. From each,
// the search (Dijkstra's, the cost of a step the height of the point stepped on above the pit,
// times 1 or, on a diagonal, the square root of 2; of equal costs the first found first) spreads
// through points at most limits.maxDepth above the pit and at most limits.maxLength steps from it,
// the neighbours of each point taken in the direction order of core/wrapped_grid.h, until one of
// them is lower than the pit (or not a number): no channel to a lower point is cheaper than that
// one, which is then lowered (see kBreachStep). Heights only fall, and only at points a channel
// crosses; the sea and the pits are left as they are, and a wrapped map's repeated column and row
// are copies of the first. The same heights give the same bits on any machine and any number of
// threads: the pits are found, and pits far enough apart breached, on up to `threads` threads,
// each pit seeing the heights that the pits before it leave. Reports "Breaching
// depressions" with a unit per eighth of the pits. Returns false, with heights part breached, when
// the memory for its working storage cannot be had. `tally` may be null.
bool BreachDepressions(HeightGrid& heights, const WrappedGrid& grid, BreachLimits limits,
                       unsigned threads, Progress& progress, BreachTally* tally);

// For tests: how long, in nanoseconds, a thread of BreachDepressions waits for another before
// the pits left are breached on one thread (0: at its first wait). Returns the setting before.
int64_t SetBreachPatienceForTesting(int64_t nanoseconds);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_BREACH_H_
