#include "render/float_heights.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "testing/temp_folder.h"
#include "testing/tiff_reader.h"

namespace zelvo {
namespace {

TEST(FloatHeightsTest, RoundTripKeepsEveryValueBitForBitTopRowFirst) {
  // A 3 x 2 grid of values no level could keep: the sea, land above 1, a NaN with a payload,
  // a negative zero, the smallest subnormal and a value with all mantissa bits in use. All
  // differ, so a flipped row order or a mirrored column shows at once.
  const float values[6] = {
      -1.25f, std::bit_cast<float>(0x7fc01234u),        1.0000001f,
      -0.0f,  std::numeric_limits<float>::denorm_min(), 0.123456789f,
  };
  HeightGrid grid(3, 2);
  for (int i = 0; i < 6; ++i) grid.Data()[i] = values[i];
  const testing::TempFolder folder;
  std::string error;
  const std::unique_ptr<Picture> picture = MakeFloatHeights(grid, SilentProgress(), &error);
  ASSERT_NE(picture, nullptr) << error;
  grid.Data()[0] = 99.0f;  // the picture holds its own copy
  ASSERT_TRUE(picture->Save((folder / "map Heights.tif").wstring(), 0, &error)) << error;

  const testing::DecodedTiff tiff = testing::ReadFloatTiff((folder / "map Heights.tif").string());
  ASSERT_TRUE(tiff.ok);
  EXPECT_EQ(tiff.width, 3u);
  EXPECT_EQ(tiff.height, 2u);
  EXPECT_EQ(tiff.samplesPerPixel, 1);
  EXPECT_EQ(tiff.bitsPerSample, 32);
  EXPECT_EQ(tiff.sampleFormat, SAMPLEFORMAT_IEEEFP);
  EXPECT_EQ(tiff.compression, COMPRESSION_ADOBE_DEFLATE);  // lossless
  ASSERT_EQ(tiff.values.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(tiff.At(i % 3, i / 3)), std::bit_cast<uint32_t>(values[i]))
        << "value " << i << " at " << i % 3 << "," << i / 3;
  }
}

}  // namespace
}  // namespace zelvo
