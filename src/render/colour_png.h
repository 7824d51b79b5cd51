// A colour map's pixels and their PNG file, shared by every file that shows them: the colour map
// writes the PNG as its own file and the mesh embeds the very same bytes as its texture. The PNG
// is encoded once, by whichever save asks for it first, on that save's thread; a save that asks
// while it is being encoded waits for it, and a mesh that is written beside the colour map thus
// costs no second encoding, and its texture is the colour map's file byte for byte.
#ifndef ZELVO_RENDER_COLOUR_PNG_H_
#define ZELVO_RENDER_COLOUR_PNG_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/raster.h"
#include "render/colour.h"
#include "render/picture.h"

namespace zelvo {

class ColourPng {
 public:
  // Gets the pixels' memory; Pixels().Data() is null when there was none.
  ColourPng(uint32_t width, uint32_t height) : pixels_(width, height) {}
  ColourPng(const ColourPng&) = delete;
  ColourPng& operator=(const ColourPng&) = delete;

  // The pixels, painted by the owner before any save asks for the PNG, not changed afterwards.
  Raster<Colour>& Pixels() { return pixels_; }
  const Raster<Colour>& Pixels() const { return pixels_; }

  // The PNG file of the pixels at the zlib level `compressionLevel`, encoded on the first call
  // for that level and kept. Returns null, with the reason in *error, when the image library
  // failed; throws std::bad_alloc when memory ran out (nothing is kept then, and a later call
  // tries again). Safe to call from several threads at once.
  const std::string* Bytes(int compressionLevel, std::string* error) const;

 private:
  Raster<Colour> pixels_;
  mutable std::mutex mutex_;
  mutable int level_ = -1;  // the level of bytes_; -1 while there are none
  mutable std::string bytes_;
};

// The colour map's file: the PNG of `png`, written as it is.
std::unique_ptr<Picture> ColourPngPicture(std::shared_ptr<const ColourPng> png);

}  // namespace zelvo

#endif  // ZELVO_RENDER_COLOUR_PNG_H_
