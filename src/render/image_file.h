// Image files: the one saver of every picture a map is written as, and the one place that calls
// the image libraries. A packed pixel buffer (24-bit blue, green, red, 32-bit red, green, blue,
// alpha, 8- or 16-bit grey, 8-bit indices into a palette, or 32-bit float, row 0 at the top)
// becomes a PNG, TIFF, EXR or RAW file, written whole or not at all, or PNG bytes in memory. Safe
// to call from several threads at once: each call keeps its own state. The libraries' messages
// never reach the console: each becomes part of the reason the save it belongs to failed, since a
// library that says anything while it writes has failed.
#ifndef ZELVO_RENDER_IMAGE_FILE_H_
#define ZELVO_RENDER_IMAGE_FILE_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace zelvo {

// The widest and tallest picture a PNG file can hold here: the PNG library refuses larger ones.
inline constexpr uint32_t kMaxPngSide = 1'000'000;

// Why a picture of this size cannot be a PNG file, naming the limit; empty when it can. Inline:
// the browser page, which has no image library, asks it too.
inline std::string PngSizeRefusal(uint64_t width, uint64_t height) {
  if (width <= kMaxPngSide && height <= kMaxPngSide) return "";
  return "a PNG file holds at most " + std::to_string(kMaxPngSide) + " pixels on a side";
}

// The zlib level of PNG files unless a run asks for another: most of the speed of the fastest
// level for a few per cent more bytes than the library's own default of 6. A level changes
// only the size of a file and the time it takes, never its pixels.
inline constexpr int kDefaultCompressionLevel = 1;

// The image library's PNG save flags for a zlib level from 0 (no compression) to 9 (smallest).
int PngSaveFlags(int compressionLevel);

enum class PixelFormat {
  kBgr24,    // three bytes a pixel: blue, green, red
  kGrey8,    // one byte a pixel
  kGrey16,   // one native uint16_t a pixel; the PNG file stores it big-endian, as PNG requires
  kFloat32,  // one native float a pixel; TIFF and EXR only
  kRgba32,   // four bytes a pixel: red, green, blue, alpha; PNG only
  kIndex8,   // one byte a pixel, an index into the image's palette; PNG only
};

enum class FileFormat {
  kPng,   // zlib at a chosen level, the library's adaptive row filters
  kTiff,  // deflate-compressed strips, lossless, top row first
  kExr,   // one 32-bit float channel named Y, stored without compression
  kRaw,   // the 16-bit values, little-endian, row 0 first, no header; written without a library
};

// The pixel format of a raster of `Pixel`, for the pixel types pictures hold (render/colour.h
// adds its colour).
template <typename Pixel>
struct PixelFormatOf;
template <>
struct PixelFormatOf<uint8_t> {
  static constexpr PixelFormat value = PixelFormat::kGrey8;
};
template <>
struct PixelFormatOf<uint16_t> {
  static constexpr PixelFormat value = PixelFormat::kGrey16;
};
template <>
struct PixelFormatOf<float> {
  static constexpr PixelFormat value = PixelFormat::kFloat32;
};

// A colour of a palette.
struct PaletteColour {
  uint8_t red, green, blue;
};

// A picture to be saved: width x height pixels, rows without gaps, row 0 at the top.
struct Image {
  const void* pixels;
  uint32_t width;
  uint32_t height;
  PixelFormat format;
  // kIndex8: the colours of the indices 0 to paletteSize - 1 (at most 256), which the PNG
  // file's palette holds; an index beyond them shows black.
  const PaletteColour* palette = nullptr;
  uint32_t paletteSize = 0;
};

// Encodes `image` into `stream` and flushes it. Returns false, with the reason in *error, when
// the picture is too large for the format, the library made no bitmap, refused or said anything,
// or a write or seek failed: the libraries do not always notice those, so each is checked here.
// A kRgba32 picture is a PNG file of colour type RGBA (6), 8 bits a channel, unless every alpha is
// 255: the image library then leaves the channel out (colour type 2), which a reader takes for
// alpha 255. A kIndex8 picture is a palette PNG file (colour type 3) of 8 bits.
// REQUIRES: kFloat32 only with kTiff and kExr, kTiff and kExr only with kFloat32, kRaw only
// with kGrey16, kRgba32 and kIndex8 only with kPng.
bool WriteImage(const Image& image, FileFormat format, int compressionLevel, FILE* stream,
                std::string* error);

// Encodes `image` as a PNG file into *bytes, which it replaces. Returns false, with the reason in
// *error, as WriteImage does.
bool EncodePng(const Image& image, int compressionLevel, std::string* bytes, std::string* error);

// Writes `image` as a file named `fileName` (relative to the current folder). An existing file
// of that name is replaced only once the new one is complete. Returns false, with the reason in
// *error, when the file could not be written; nothing is left behind then.
bool SaveImage(const Image& image, FileFormat format, int compressionLevel,
               const std::wstring& fileName, std::string* error);

}  // namespace zelvo

#endif  // ZELVO_RENDER_IMAGE_FILE_H_
