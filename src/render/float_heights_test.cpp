#include "render/float_heights.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "testing/exr_reader.h"
#include "testing/recording_progress.h"
#include "testing/temp_folder.h"
#include "testing/tiff_reader.h"

namespace zelvo {
namespace {

// A file of heights as its own format's library reads it back: the size, the layout in words, and
// the values, top row first.
struct ReadBack {
  bool ok = false;
  std::string error;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string layout;
  std::vector<float> values;
};

ReadBack ReadTiffBack(const std::string& path) {
  const testing::DecodedTiff tiff = testing::ReadFloatTiff(path);
  return {tiff.ok,
          "",
          tiff.width,
          tiff.height,
          std::to_string(tiff.samplesPerPixel) + " sample of " +
              std::to_string(tiff.bitsPerSample) + " bits, " +
              (tiff.sampleFormat == SAMPLEFORMAT_IEEEFP ? "float" : "not float") +
              (tiff.compression == COMPRESSION_ADOBE_DEFLATE ? ", deflate" : ", not deflate"),
          tiff.values};
}

ReadBack ReadExrBack(const std::string& path) {
  const testing::DecodedExr exr = testing::ReadExr(path);
  std::string layout;
  for (const std::string& channel : exr.channels) layout += channel + ", ";
  layout += exr.compression + (exr.increasingY ? ", top row first" : ", bottom row first");
  return {exr.ok, exr.error, exr.width, exr.height, layout, exr.values};
}

// Each file is read back through its format's own library: one float channel, rows top first, and
// every value bit for bit, including those no level or half float could keep. The picture holds
// its own copy of the heights, made in its own step.
TEST(FloatHeightsTest, EveryFileKeepsEveryValueBitForBitTopRowFirst) {
  // A 4 x 2 grid, all values different, so a flipped or mirrored picture shows at once: the sea,
  // land above 1, a NaN with a payload, a negative zero, the smallest subnormal, values that need
  // every mantissa bit (a half float would round them), and beyond the half range.
  const float values[8] = {
      -1.25f, std::bit_cast<float>(0x7fc01234u),        1.0000001f, 0.123456789f,
      -0.0f,  std::numeric_limits<float>::denorm_min(), 1e9f,       -3e38f,
  };
  static const struct {
    FileFormat format;
    const char* name;
    bool readable;
    ReadBack (*read)(const std::string& path);
    const char* steps;
    const char* layout;
  } cases[] = {
      {FileFormat::kTiff, "map Heights.tif", true, ReadTiffBack, "Building float heights..\n",
       "1 sample of 32 bits, float, deflate"},
      {FileFormat::kExr, "map Heights.exr", testing::kExrReader, ReadExrBack,
       "Building EXR heights..\n", "Y:float, none, top row first"},
  };
  const testing::TempFolder folder;
  for (const auto& c : cases) {
    HeightGrid grid(4, 2);
    for (int i = 0; i < 8; ++i) grid.Data()[i] = values[i];
    RecordingProgress progress;
    std::string error;
    const std::unique_ptr<Picture> picture = MakeFloatHeights(grid, c.format, progress, &error);
    ASSERT_NE(picture, nullptr) << c.name << ": " << error;
    EXPECT_EQ(progress.text, c.steps) << c.name;
    grid.Data()[0] = 99.0f;  // the picture holds its own copy
    ASSERT_TRUE(picture->Save((folder / c.name).wstring(), 0, &error)) << c.name << ": " << error;
    if (!c.readable) continue;  // built without the library that reads it back

    const ReadBack file = c.read((folder / c.name).string());
    ASSERT_TRUE(file.ok) << c.name << ": " << file.error;
    EXPECT_EQ(file.width, 4u) << c.name;
    EXPECT_EQ(file.height, 2u) << c.name;
    EXPECT_EQ(file.layout, c.layout) << c.name;
    ASSERT_EQ(file.values.size(), 8u) << c.name;
    for (uint32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(file.values[i]), std::bit_cast<uint32_t>(values[i]))
          << c.name << ": value " << i << " at " << i % 4 << "," << i / 4;
    }
  }
}

}  // namespace
}  // namespace zelvo
