/*
 * Decodes a PNG with libpng into a DecodedPng. ReadPng and ReadPngBytes both open a FILE stream,
 * from disk or through fmemopen, and pass it to ReadPngFrom, which closes it after Decode has
 * filled the layout and the sample rows. ReadPngFrom then turns each pixel into an Rgb. All libpng
 * calls and the setjmp sit in Decode, so an error jump frees the read structures and returns
 * false, and ok stays false. PixelsSha256 hashes the unpacked samples.
 */
#include "testing/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "core/sha256.h"

namespace zelvo::testing {

namespace {

struct Layout {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int channels = 0;
  std::vector<png_color> palette;
};

// The libpng part, apart so that its error jump lands in a frame that owns no C++ object:
// everything it fills lives in the caller.
bool Decode(std::FILE* file, Layout* layout, std::vector<uint8_t>* samples,
            std::vector<png_bytep>* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when libpng jumps back here on an error, so this one branch cleans up
  // both a failed info allocation and any later decoding error.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  layout->width = png_get_image_width(png, info);
  layout->height = png_get_image_height(png, info);
  layout->bitDepth = png_get_bit_depth(png, info);
  layout->colourType = png_get_color_type(png, info);
  layout->channels = png_get_channels(png, info);
  if (layout->colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) != 0)
      layout->palette.assign(entries, entries + count);
  }
  // Depths of 1, 2 or 4 are unpacked to one byte per sample, and bitDepth is set to 8 so that step
  // and bitsPerPixel later count whole bytes.
  if (layout->bitDepth < 8) {
    png_set_packing(png);  // one byte per sample
    layout->bitDepth = 8;
  }
  // This lets png_read_image run every interlace pass and return the full image.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  samples->assign(rowBytes * layout->height, 0);
  rows->resize(layout->height);
  // Every row pointer points into the one samples buffer at rowBytes apart, so the rows are stored
  // back to back with no padding.
  for (png_uint_32 y = 0; y < layout->height; ++y) (*rows)[y] = samples->data() + y * rowBytes;
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

namespace {

DecodedPng ReadPngFrom(std::FILE* file) {
  DecodedPng result;
  if (file == nullptr) return result;
  Layout layout;
  std::vector<png_bytep> rows;
  const bool decoded = Decode(file, &layout, &result.samples, &rows);
  // The stream is closed whether or not decoding succeeded.
  std::fclose(file);
  if (!decoded) {
    result.samples.clear();
    return result;
  }
  result.ok = true;
  result.width = layout.width;
  result.height = layout.height;
  result.bitDepth = static_cast<unsigned>(layout.bitDepth);
  result.channels = static_cast<unsigned>(layout.channels);
  result.bitsPerPixel = result.bitDepth * result.channels;

  // Each pixel from the first byte of each of its samples: the upper 8 bits of a 16-bit one.
  const size_t step = result.bitDepth / 8;
  // With two channels (grey and alpha), only the grey sample is taken, and alpha is ignored.
  const bool colour = result.channels >= 3;
  const bool palette = layout.colourType == PNG_COLOR_TYPE_PALETTE;
  result.pixels.reserve(size_t{result.width} * result.height);
  for (size_t i = 0; i < size_t{result.width} * result.height; ++i) {
    // For example, in 16-bit RGB the step is 2, so pixel i starts at byte i × 6 and its green and
    // blue high bytes are at s[2] and s[4].
    const uint8_t* s = result.samples.data() + i * result.channels * step;
    if (palette) {
      // An index past the palette's end gives a zeroed colour, which is black.
      const png_color c = s[0] < layout.palette.size() ? layout.palette[s[0]] : png_color{};
      result.pixels.push_back(Rgb{c.red, c.green, c.blue});
    } else if (colour) {
      result.pixels.push_back(Rgb{s[0], s[step], s[2 * step]});
    } else {
      result.pixels.push_back(Rgb{s[0], s[0], s[0]});
    }
  }
  return result;
}

}  // namespace

DecodedPng ReadPng(const std::string& path) { return ReadPngFrom(std::fopen(path.c_str(), "rb")); }

DecodedPng ReadPngBytes(const std::string& bytes) {
  if (bytes.empty()) return DecodedPng{};
  // fmemopen takes a non-const buffer, but the stream is opened for reading only.
  return ReadPngFrom(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
}

// The hash covers samples rather than pixels, so alpha and the low bytes of 16-bit samples count
// too.
std::string PixelsSha256(const DecodedPng& png) {
  return Sha256Hex(png.samples.data(), png.samples.size());
}

}  // namespace zelvo::testing
