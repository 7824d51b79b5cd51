// The RAW heightmap that terrain editors import: the 16-bit levels of the heightmap, unsigned and
// little-endian, width x height of them with the top row first and no header.
#ifndef ZELVO_RENDER_RAW_HEIGHTMAP_H_
#define ZELVO_RENDER_RAW_HEIGHTMAP_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/raster.h"
#include "render/heightmap.h"
#include "render/picture.h"

namespace zelvo {

// Makes the RAW heightmap of `grid`, the 16-bit levels of the heightmap over `range`, reporting
// the step "Building RAW heightmap" with a unit per row. Returns null, with the reason in *error
// and nothing reported, when there is no memory for the levels.
std::unique_ptr<Picture> MakeRawHeightmap(const HeightGrid& grid, const LevelRange& range,
                                          Progress& progress, std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_RAW_HEIGHTMAP_H_
