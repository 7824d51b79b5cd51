// The exact heights for tools that take real numbers: every height of the grid as it is (the sea
// below 0, land above 1, NaN kept), in a single-channel 32-bit float TIFF file, deflate-compressed
// and lossless, top row first.
#ifndef ZELVO_RENDER_FLOAT_HEIGHTS_H_
#define ZELVO_RENDER_FLOAT_HEIGHTS_H_

#include <memory>
#include <string>

#include "core/raster.h"
#include "render/picture.h"

namespace zelvo {

// Makes a copy of the heights of `grid`, reporting the step "Building float heights" with a unit
// per row: a picture that saves as a float TIFF file. Returns null, with the reason in *error and
// nothing reported, when there is no memory for the copy.
std::unique_ptr<Picture> MakeFloatHeights(const HeightGrid& grid, Progress& progress,
                                          std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_FLOAT_HEIGHTS_H_
