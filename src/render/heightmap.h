// The grey heightmap: heights from a floor up to 1 spread linearly over the grey levels, 0 to 255
// in an 8-bit grey PNG file or 0 to 65535 in a 16-bit one.
#ifndef ZELVO_RENDER_HEIGHTMAP_H_
#define ZELVO_RENDER_HEIGHTMAP_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/raster.h"
#include "render/picture.h"

namespace zelvo {

// The grey level of one height: clamped to [floor, 1], scaled to [0, 1] in double and rounded to
// float, times 255 in double, truncated. Below the floor is 0, from 1 up 255; NaN is 0.
// REQUIRES: floor < 1.
uint8_t GreyLevel(float height, float floor);

// The 16-bit level of one height, computed as the 8-bit one over a floor of 0: clamped to [0, 1]
// in float, times 65535 in double, truncated. Below 0 is 0, from 1 up 65535; NaN is 0.
uint16_t Level16(float height);

// Converts every point of `grid` into `output`, reporting the step "Building heightmap" with a
// unit per row. REQUIRES: output has the grid's width and height and storage.
void BuildHeightmap(const HeightGrid& grid, Raster<uint8_t>& output, float floor,
                    Progress& progress);

// Makes the heightmap of `grid` with a floor of 0 and levels of `bits` bits, reporting the step
// of BuildHeightmap and the note "Compressing...": a picture that saves as a grey PNG file of that
// depth. Returns null, with the reason in *error and nothing reported, when there is no memory
// for the levels. REQUIRES: bits is 8 or 16.
std::unique_ptr<Picture> MakeHeightmap(const HeightGrid& grid, unsigned bits, Progress& progress,
                                       std::string* error);

// MakeHeightmap with 8 bits, then saves the picture as `fileName`. Returns false, with the reason
// in *error, when the file was not written.
bool WriteHeightmap(const HeightGrid& grid, const std::wstring& fileName, Progress& progress,
                    std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_HEIGHTMAP_H_
