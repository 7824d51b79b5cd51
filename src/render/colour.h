// The colour map: each height looked up in a fixed ramp, from navy and turquoise for the sea
// through sand, greens and greys to white, blended linearly within each band, and saved as a
// 24-bit PNG file.
#ifndef ZELVO_RENDER_COLOUR_H_
#define ZELVO_RENDER_COLOUR_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/raster.h"
#include "render/image_file.h"
#include "render/picture.h"

namespace zelvo {

// One pixel, three bytes in the order the image library takes 24-bit pixels: blue, green, red.
// A default Colour is magenta, which no height maps to.
struct Colour {
  uint8_t blue = 255;
  uint8_t green = 0;
  uint8_t red = 255;
};
static_assert(sizeof(Colour) == 3 && alignof(Colour) == 1, "a colour map is packed bytes");

template <>
struct PixelFormatOf<Colour> {
  static constexpr PixelFormat value = PixelFormat::kBgr24;
};

// Blends each channel as start + t * (end - start) in double, truncated toward zero.
// REQUIRES: 0 <= t <= 1.
Colour LerpColour(Colour start, Colour end, float t);

// The ramp's colour for one height. A NaN height fails every test of the ramp and is white.
Colour RampColour(float height);

// What is painted over the ramp's colours of a whole map, such as its water; reports nothing.
using ColourOverlay = std::function<void(Raster<Colour>& pixels)>;

// What colours the rows first to end - 1 of a map in place of a ramp, such as its biomes; reports
// nothing, and may be called for several bands of rows at once.
using ColourRows = std::function<void(Raster<Colour>& pixels, uint32_t first, uint32_t end)>;

class MapRamp;

// How a colour map is coloured, beyond the built-in ramp, in this order: the heights coloured by
// the ramp (or the rows coloured by `rows`), the overlay painted over them, the land shaded by the
// hillshade.
struct ColourMapStyle {
  const MapRamp* ramp = nullptr;               // the ramp that colours heights; null: the built-in
  ColourOverlay overlay = nullptr;             // painted over the ramp's colours when given
  const Raster<uint8_t>* hillshade = nullptr;  // shades the land when given (see shading.h)
  ColourRows rows = nullptr;                   // colours the map in place of any ramp when given
};

// The note that ends a colour map's making, before its file is compressed.
inline constexpr std::string_view kColourMapNote = "Compressing...";

// An unpainted colour map of the grid's size, which saves as a 24-bit PNG file. Returns null, with
// the reason in *error, when there is no memory for it.
std::unique_ptr<RasterPicture<Colour>> NewColourPicture(const HeightGrid& grid, std::string* error);

// The colours of a colour map in `pixels`, wherever else they go (a mesh's texture, a contact
// sheet): the heights coloured by the style's ramp in the step "Colourising", its overlay painted
// over them, the land shaded by its hillshade. Works on up to `threads` threads, with the same
// pixels for any number.
// REQUIRES: pixels and a hillshade have the grid's width and height and storage.
void PaintColours(const HeightGrid& grid, const ColourMapStyle& style, Raster<Colour>& pixels,
                  Progress& progress, unsigned threads = 1);

}  // namespace zelvo

#endif  // ZELVO_RENDER_COLOUR_H_
