#include "render/exr.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "testing/exr_reader.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

// Read back through OpenEXR itself: one float channel Y, stored as it is, rows top first, and every
// value bit for bit, including those no level or half float could keep.
TEST(ExrHeightsTest, RoundTripKeepsEveryValueBitForBitTopRowFirst) {
  if (!testing::kExrReader) GTEST_SKIP() << "built without OpenEXR, which reads the file back";
  // A 3 x 2 grid, all values different, so a flipped or mirrored picture shows at once: the sea,
  // land above 1, a NaN with a payload, a negative zero, the smallest subnormal, a value that
  // needs every mantissa bit (a half float would round it), and beyond the half range.
  const float values[6] = {
      -1.25f, std::bit_cast<float>(0x7fc01234u),        1.0000001f,
      -0.0f,  std::numeric_limits<float>::denorm_min(), 1e9f,
  };
  HeightGrid grid(3, 2);
  for (int i = 0; i < 6; ++i) grid.Data()[i] = values[i];
  const testing::TempFolder folder;
  std::string error;
  const std::unique_ptr<Picture> picture = MakeExrHeights(grid, SilentProgress(), &error);
  ASSERT_NE(picture, nullptr) << error;
  grid.Data()[0] = 99.0f;  // the picture holds its own copy
  ASSERT_TRUE(picture->Save((folder / "map Heights.exr").wstring(), 0, &error)) << error;

  const testing::DecodedExr exr = testing::ReadExr((folder / "map Heights.exr").string());
  ASSERT_TRUE(exr.ok) << exr.error;
  EXPECT_EQ(exr.width, 3u);
  EXPECT_EQ(exr.height, 2u);
  EXPECT_EQ(exr.channels, std::vector<std::string>{"Y:float"});
  EXPECT_EQ(exr.compression, "none");
  EXPECT_TRUE(exr.increasingY);
  ASSERT_EQ(exr.values.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(exr.values[i]), std::bit_cast<uint32_t>(values[i]))
        << "value " << i << " at " << i % 3 << "," << i / 3;
  }
}

}  // namespace
}  // namespace zelvo
