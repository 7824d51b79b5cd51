// Any window of a map's height field, made alone: bit for bit the points that the whole map has
// there, in memory and time that depend on the window, not on the map. A point of the midpoint
// field reads only coarser points near it, and each random draw is reached directly by jumping
// the generator to its place in the map's fixed order of draws, so a window needs only the
// section corners and the coarser points around it. This is what makes a world of tiles, each
// made by its own process, equal to the map made whole.
#ifndef ZELVO_TERRAIN_FIELD_WINDOW_H_
#define ZELVO_TERRAIN_FIELD_WINDOW_H_

#include <cstdint>

#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"

namespace zelvo {

// What a map's height field is made from besides its seed.
struct FieldShape {
  uint32_t widthInSections = 4;   // at least 1
  uint32_t heightInSections = 4;  // at least 1
  uint32_t sectionSize = 256;     // a power of two; widthInSections x sectionSize < 2^32
  float roughness = 0.55f;
  float waterLevel = 0.0f;
  bool seaLeftRight = true;
  bool seaTopBottom = true;
  GridEdges edges = {};

  // The map's last column and row: widthInSections (heightInSections) x sectionSize.
  uint64_t LastX() const { return uint64_t{widthInSections} * sectionSize; }
  uint64_t LastY() const { return uint64_t{heightInSections} * sectionSize; }
};

// Fills `window` with the map's heights from column x0 and row y0 on, as seeding the lattice,
// copying the wrapped edges and generating the whole map with `seed` would make them, reporting
// the step "Generating" with a unit per level. On an axis that wraps, x0 (y0) may lie anywhere:
// columns are taken around the ring of the map's LastX() columns, so a window may reach across
// the seam. Returns false, with the window unwritten, when the memory for the coarser points
// cannot be had. REQUIRES: window has storage; on an axis that does not wrap, the window lies
// within the map (0 <= x0 and x0 + width - 1 <= LastX()).
bool GenerateWindow(Raster<float>& window, int32_t seed, const FieldShape& shape, int64_t x0,
                    int64_t y0, Progress& progress);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_FIELD_WINDOW_H_
