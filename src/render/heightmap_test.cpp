#include "render/heightmap.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/memory.h"
#include "render/save_png.h"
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

// The 16-bit heightmap as the image library reads it back: its pixel type and its levels, row 0
// at the top.
struct Grey16 {
  FREE_IMAGE_TYPE type = FIT_UNKNOWN;
  unsigned width = 0, height = 0;
  std::vector<uint16_t> levels;
};

Grey16 ReadGrey16(const std::string& path) {
  Grey16 png;
  FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
  if (bitmap == nullptr) return png;
  png.type = FreeImage_GetImageType(bitmap);
  png.width = FreeImage_GetWidth(bitmap);
  png.height = FreeImage_GetHeight(bitmap);
  if (png.type == FIT_UINT16) {
    for (unsigned y = 0; y < png.height; ++y) {
      // The library counts rows from the bottom.
      const auto* row =
          reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(bitmap, png.height - 1 - y));
      png.levels.insert(png.levels.end(), row, row + png.width);
    }
  }
  FreeImage_Unload(bitmap);
  return png;
}

TEST(HeightmapFileTest, SixteenBitRoundTripIsGreyTopRowFirst) {
  const testing::TempFolder folder;
  HeightGrid grid(3, 2);
  const float heights[6] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -3.0f};
  const uint16_t levels[6] = {0, 16383, 32767, 49151, 65535, 0};
  for (int i = 0; i < 6; ++i) grid.Data()[i] = heights[i];
  std::string error;
  const std::unique_ptr<Picture> picture =
      MakeHeightmap(grid, 16, LevelRange{}, SilentProgress(), &error);
  ASSERT_NE(picture, nullptr) << error;
  ASSERT_TRUE(
      picture->Save((folder / "map Heightmap.png").wstring(), kDefaultCompressionLevel, &error))
      << error;

  // The header as the file holds it: bit depth 16, colour type 0 (grey).
  const std::string bytes = folder.Contents("map Heightmap.png");
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(bytes[24], 16);
  EXPECT_EQ(bytes[25], 0);

  const Grey16 png = ReadGrey16((folder / "map Heightmap.png").string());
  EXPECT_EQ(png.type, FIT_UINT16);
  ASSERT_EQ(png.width, 3u);
  ASSERT_EQ(png.height, 2u);
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(png.levels[i], levels[i]) << i;
}

TEST(HeightmapFileTest, RoundTripIsEightBitGreyTopRowFirst) {
  const testing::TempFolder folder;
  HeightGrid grid(3, 2);
  const float heights[6] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -3.0f};
  const int greys[6] = {0, 63, 127, 191, 255, 0};
  for (int i = 0; i < 6; ++i) grid.Data()[i] = heights[i];
  std::string error;
  ASSERT_TRUE(
      WriteHeightmap(grid, (folder / "map Heightmap.png").wstring(), SilentProgress(), &error))
      << error;
  const testing::DecodedPng png = testing::ReadPng((folder / "map Heightmap.png").string());
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.bitsPerPixel, 8u);
  ASSERT_EQ(png.width, 3u);
  ASSERT_EQ(png.height, 2u);
  for (unsigned i = 0; i < 6; ++i) {
    const uint8_t g = static_cast<uint8_t>(greys[i]);
    EXPECT_EQ(png.At(i % 3, i / 3), (testing::Rgb{g, g, g})) << i;
  }
}

TEST(HeightmapFileTest, NoMemoryForThePixelsSkipsTheFile) {
  HeightGrid grid(9, 5);
  for (size_t i = 0; i < grid.Count(); ++i) grid.Data()[i] = 0.5f;
  SetAllocationLimit(9 * 5 - 1);
  std::string error;
  const bool written =
      WriteHeightmap(grid, L"/nonexistent/never written.png", SilentProgress(), &error);
  SetAllocationLimit(UINT64_MAX);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "not enough memory for the heightmap");
}

}  // namespace
}  // namespace zelvo
