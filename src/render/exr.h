// The exact heights as an OpenEXR image, the floating-point format that game engines and 3D tools
// read: every height of the grid as it is (the sea below 0, land above 1, NaN kept) in one 32-bit
// float channel named Y, top row first, stored as it is: compression would save 3 % of the
// bytes for many times the time.
#ifndef ZELVO_RENDER_EXR_H_
#define ZELVO_RENDER_EXR_H_

#include <memory>
#include <string>

#include "core/raster.h"
#include "render/picture.h"

namespace zelvo {

// Makes a copy of the heights of `grid`, reporting the step "Building EXR heights" with a unit
// per row: a picture that saves as an EXR file. Returns null, with the reason in *error and
// nothing reported, when there is no memory for the copy.
std::unique_ptr<Picture> MakeExrHeights(const HeightGrid& grid, Progress& progress,
                                        std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_EXR_H_
