// The exact heights for tools that take real numbers: every height of the grid as it is (the sea
// below 0, land above 1, NaN kept), one 32-bit float a point, top row first, in either of two
// files. A float TIFF file holds them in one sample, deflate-compressed and lossless; an OpenEXR
// image, the floating-point format that game engines and 3D tools read, in one float channel
// named Y, stored as it is (compression would save 3 % of the bytes for many times the time).
#ifndef ZELVO_RENDER_FLOAT_HEIGHTS_H_
#define ZELVO_RENDER_FLOAT_HEIGHTS_H_

#include <memory>
#include <string>

#include "core/raster.h"
#include "render/image_file.h"
#include "render/picture.h"

namespace zelvo {

// Makes a copy of the heights of `grid` that saves as a file of `format`, reporting the step
// "Building float heights" for a TIFF file or "Building EXR heights" for an EXR one, with a unit
// per row. Returns null, with the reason in *error and nothing reported, when there is no memory
// for the copy. REQUIRES: format is kTiff or kExr.
std::unique_ptr<Picture> MakeFloatHeights(const HeightGrid& grid, FileFormat format,
                                          Progress& progress, std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_FLOAT_HEIGHTS_H_
