#include "render/heightmap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "render/image_file.h"
#include "testing/png_reader.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

TEST(GreyLevelTest, Table) {
  const float inf = std::numeric_limits<float>::infinity();
  static const struct {
    float height, floor;
    int grey;
  } cases[] = {
      {-1.0f, 0.0f, 0},         {0.0f, 0.0f, 0},
      {0.25f, 0.0f, 63},        {0.5f, 0.0f, 127},
      {0.75f, 0.0f, 191},       {0.999f, 0.0f, 254},
      {1.0f, 0.0f, 255},        {7.0f, 0.0f, 255},
      {1.0f / 255.0f, 0.0f, 1}, {std::nextafter(1.0f, 0.0f), 0.0f, 254},
      {inf, 0.0f, 255},         {-inf, 0.0f, 0},
      {std::nanf(""), 0.0f, 0}, {0.75f, 0.5f, 127},
      {0.5f, 0.5f, 0},          {0.2f, 0.5f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GreyLevel(c.height, c.floor), c.grey) << c.height << " over floor " << c.floor;
  }
}

TEST(Level16Test, Table) {
  const float inf = std::numeric_limits<float>::infinity();
  static const struct {
    float height;
    int level;
  } cases[] = {
      {-0.5f, 0},
      {-0.0f, 0},
      {0.0f, 0},
      {1.0f / 65535.0f, 0},  // the float is a hair below 1/65535: truncated to 0
      {2.0f / 65535.0f, 1},
      {0.5f, 32767},
      {std::nextafter(1.0f, 0.0f), 65534},
      {1.0f, 65535},
      {1.5f, 65535},
      {inf, 65535},
      {-inf, 0},
      {std::nanf(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Level16(c.height), c.level) << c.height;
  }
}

// Over the default range, 0 to 1, the general mapping gives exactly the heightmap's own levels,
// which the default run keeps using: checked on a spread of floats over the whole range and at
// every level's boundary, a few floats either side, where a rounding difference would show.
TEST(RangeLevelTest, DefaultRangeIsTheHeightmapsOwnLevels) {
  std::vector<float> heights = {std::nanf(""), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), -0.0f, 1e-45f};
  for (uint32_t bits = 0; bits <= std::bit_cast<uint32_t>(1.5f); bits += 4099) {
    heights.push_back(std::bit_cast<float>(bits));
    heights.push_back(-std::bit_cast<float>(bits));
  }
  for (const double top : {255.0, 65535.0}) {
    for (int level = 1; level <= top; ++level) {
      float h = static_cast<float>(level / top);
      for (int i = 0; i < 3; ++i) h = std::nextafter(h, 0.0f);
      for (int i = 0; i < 6; ++i, h = std::nextafter(h, 2.0f)) heights.push_back(h);
    }
  }
  const LevelRange range;
  for (const float h : heights) {
    ASSERT_EQ(RangeLevel(h, range, 255), GreyLevel(h, 0.0f)) << h;
    ASSERT_EQ(RangeLevel(h, range, 65535), Level16(h)) << h;
  }
}

// A 3 x 2 grid whose levels all differ, so that a flipped row order or a mirrored column shows at
// once, read back with libpng: grey (colour type 0, not a palette) at the asked depth.
TEST(HeightmapFileTest, RoundTripIsGreyTopRowFirst) {
  const float heights[6] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -3.0f};
  static const struct {
    int bits;
    unsigned levels[6];
  } cases[] = {
      {8, {0, 63, 127, 191, 255, 0}},
      {16, {0, 16383, 32767, 49151, 65535, 0}},
  };
  HeightGrid grid(3, 2);
  for (int i = 0; i < 6; ++i) grid.Data()[i] = heights[i];
  const testing::TempFolder folder;
  for (const auto& c : cases) {
    std::string error;
    const std::unique_ptr<Picture> picture =
        MakeHeightmap(grid, c.bits, LevelRange{}, SilentProgress(), &error);
    ASSERT_NE(picture, nullptr) << c.bits << error;
    ASSERT_TRUE(
        picture->Save((folder / "map Heightmap.png").wstring(), kDefaultCompressionLevel, &error))
        << c.bits << error;

    const std::string bytes = folder.Contents("map Heightmap.png");
    ASSERT_GT(bytes.size(), 26u) << c.bits;
    EXPECT_EQ(bytes.substr(12, 4), "IHDR") << c.bits;
    EXPECT_EQ(bytes[25], 0) << c.bits << ": colour type";

    const testing::DecodedPng png = testing::ReadPng((folder / "map Heightmap.png").string());
    ASSERT_TRUE(png.ok) << c.bits;
    EXPECT_EQ(png.bitDepth, static_cast<unsigned>(c.bits));
    EXPECT_EQ(png.channels, 1u) << c.bits;
    ASSERT_EQ(png.width, 3u) << c.bits;
    ASSERT_EQ(png.height, 2u) << c.bits;
    const size_t width = c.bits / 8;  // bytes per sample, most significant first
    ASSERT_EQ(png.samples.size(), 6 * width) << c.bits;
    for (size_t i = 0; i < 6; ++i) {
      const unsigned level =
          width == 1 ? png.samples[i] : unsigned{png.samples[2 * i]} << 8 | png.samples[2 * i + 1];
      EXPECT_EQ(level, c.levels[i]) << c.bits << "-bit, point " << i;
    }
  }
}

}  // namespace
}  // namespace zelvo
