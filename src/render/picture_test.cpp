// Every kind of picture, made from a grid and saved, as the files' readers see it: libpng and
// libtiff, never the library that wrote them.
#include "render/picture.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "core/memory.h"
#include "render/colour.h"
#include "render/float_heights.h"
#include "render/heightmap.h"
#include "render/raw_heightmap.h"
#include "render/save_png.h"
#include "testing/png_reader.h"
#include "testing/temp_folder.h"
#include "testing/tiff_reader.h"

namespace zelvo {
namespace {

using Maker = std::unique_ptr<Picture> (*)(const HeightGrid&, Progress&, std::string*);

std::unique_ptr<Picture> Grey8(const HeightGrid& grid, Progress& progress, std::string* error) {
  return MakeHeightmap(grid, 8, progress, error);
}
std::unique_ptr<Picture> Grey16(const HeightGrid& grid, Progress& progress, std::string* error) {
  return MakeHeightmap(grid, 16, progress, error);
}

// A 3 x 2 grid whose values all differ in every kind of file, so that a swapped channel, a
// flipped row order or a mirrored column shows at once.
constexpr float kHeights[6] = {-1.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.05f};

uint32_t Packed(Colour c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; }

// The values of a PNG file, row 0 first: its samples, one value a pixel (red, green, blue packed
// as 0xRRGGBB; 16-bit samples as the file stores them, most significant byte first).
std::vector<uint32_t> PngValues(const testing::DecodedPng& png) {
  std::vector<uint32_t> values;
  const unsigned bytes = png.bitsPerPixel / 8;
  for (size_t at = 0; at + bytes <= png.samples.size(); at += bytes) {
    uint32_t value = 0;
    for (unsigned b = 0; b < bytes; ++b) value = value << 8 | png.samples[at + b];
    values.push_back(value);
  }
  return values;
}

TEST(PictureFilesTest, RoundTripKeepsEveryValueInPlace) {
  // The float file keeps values no level could: a NaN with a payload, a negative zero, the
  // smallest subnormal and a value with every mantissa bit in use.
  const float exact[6] = {-1.25f, std::bit_cast<float>(0x7fc01234u),        1.0000001f,
                          -0.0f,  std::numeric_limits<float>::denorm_min(), 0.123456789f};
  std::vector<uint32_t> colours, floats;
  for (float h : kHeights) colours.push_back(Packed(RampColour(h)));
  for (float h : exact) floats.push_back(std::bit_cast<uint32_t>(h));
  static const struct {
    const char* kind;
    Maker make;
    const char* file;
    unsigned bitsPerPixel;  // 32: the float TIFF
  } cases[] = {
      {"colour", MakeColourMap, "map Render.png", 24},
      {"8-bit grey", Grey8, "map Heightmap.png", 8},
      {"16-bit grey", Grey16, "map Heightmap.png", 16},
      {"float", MakeFloatHeights, "map Heights.tif", 32},
  };
  const std::vector<uint32_t> expected[] = {
      colours, {0, 63, 127, 191, 255, 12}, {0, 16383, 32767, 49151, 65535, 3276}, floats};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const bool tiff = c.bitsPerPixel == 32;
    HeightGrid grid(3, 2);
    for (int p = 0; p < 6; ++p) grid.Data()[p] = tiff ? exact[p] : kHeights[p];
    const testing::TempFolder folder;
    std::string error;
    const std::unique_ptr<Picture> picture = c.make(grid, SilentProgress(), &error);
    ASSERT_NE(picture, nullptr) << c.kind << ": " << error;
    grid.Data()[0] = 0.3f;  // the picture holds its own copy
    ASSERT_TRUE(picture->Save((folder / c.file).wstring(), kDefaultCompressionLevel, &error))
        << c.kind << ": " << error;
    std::vector<uint32_t> values;
    if (tiff) {
      const testing::DecodedTiff file = testing::ReadFloatTiff((folder / c.file).string());
      ASSERT_TRUE(file.ok) << c.kind;
      EXPECT_EQ(file.width, 3u) << c.kind;
      EXPECT_EQ(file.height, 2u) << c.kind;
      EXPECT_EQ(file.samplesPerPixel, 1) << c.kind;
      EXPECT_EQ(file.bitsPerSample, 32) << c.kind;
      EXPECT_EQ(file.sampleFormat, SAMPLEFORMAT_IEEEFP) << c.kind;
      EXPECT_EQ(file.compression, COMPRESSION_ADOBE_DEFLATE) << c.kind;  // lossless
      for (float v : file.values) values.push_back(std::bit_cast<uint32_t>(v));
    } else {
      const testing::DecodedPng file = testing::ReadPng((folder / c.file).string());
      ASSERT_TRUE(file.ok) << c.kind;
      EXPECT_EQ(file.width, 3u) << c.kind;
      EXPECT_EQ(file.height, 2u) << c.kind;
      EXPECT_EQ(file.bitsPerPixel, c.bitsPerPixel) << c.kind;  // grey, not a palette
      values = PngValues(file);
    }
    EXPECT_EQ(values, expected[i]) << c.kind;
  }
}

// A raster that cannot be had is refused before anything is reported, with the kind's reason;
// one byte more and it is made.
TEST(PictureFilesTest, NoMemoryForTheRaster) {
  static const struct {
    Maker make;
    uint64_t bytesPerPixel;
    const char* reason;
  } cases[] = {
      {MakeColourMap, 3, "not enough memory for the colour map"},
      {Grey8, 1, "not enough memory for the heightmap"},
      {Grey16, 2, "not enough memory for the heightmap"},
      {MakeRawHeightmap, 2, "not enough memory for the RAW heightmap"},
      {MakeFloatHeights, 4, "not enough memory for the float heights"},
  };
  HeightGrid grid(9, 5);
  for (size_t i = 0; i < grid.Count(); ++i) grid.Data()[i] = 0.5f;
  for (const auto& c : cases) {
    const uint64_t bytes = 9 * 5 * c.bytesPerPixel;
    std::string error;
    SetAllocationLimit(bytes - 1);
    const std::unique_ptr<Picture> refused = c.make(grid, SilentProgress(), &error);
    SetAllocationLimit(bytes);
    const std::unique_ptr<Picture> made = c.make(grid, SilentProgress(), &error);
    SetAllocationLimit(UINT64_MAX);
    EXPECT_EQ(refused, nullptr) << c.reason << ", " << c.bytesPerPixel;
    EXPECT_NE(made, nullptr) << c.reason << ", " << c.bytesPerPixel;
    EXPECT_EQ(error, c.reason) << c.bytesPerPixel;
  }
}

}  // namespace
}  // namespace zelvo
