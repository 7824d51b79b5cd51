#include "render/raw_heightmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "testing/temp_folder.h"

namespace zelvo {
namespace {

TEST(RawHeightmapTest, LittleEndianLevelsTopRowFirstWithoutHeader) {
  // A 3 x 2 grid whose levels all differ and whose two bytes differ, so that a swapped byte
  // order, a flipped row order or a mirrored column shows at once.
  const float heights[6] = {-0.5f, 0.25f, 0.5f, 0.75f, 2.0f, std::nanf("")};
  const uint16_t levels[6] = {0, 16383, 32767, 49151, 65535, 0};
  HeightGrid grid(3, 2);
  for (int i = 0; i < 6; ++i) grid.Data()[i] = heights[i];
  const testing::TempFolder folder;
  std::string error;
  const std::unique_ptr<Picture> picture =
      MakeRawHeightmap(grid, LevelRange{}, SilentProgress(), &error);
  ASSERT_NE(picture, nullptr) << error;
  ASSERT_TRUE(picture->Save((folder / "map Heightmap.raw").wstring(), 0, &error)) << error;

  const std::string bytes = folder.Contents("map Heightmap.raw");
  ASSERT_EQ(bytes.size(), 12u);
  for (int i = 0; i < 6; ++i) {
    const unsigned got = static_cast<uint8_t>(bytes[2 * i]) |
                         static_cast<unsigned>(static_cast<uint8_t>(bytes[2 * i + 1])) << 8;
    EXPECT_EQ(got, levels[i]) << "point " << i << " of height " << heights[i];
  }
  EXPECT_EQ(folder.Names().size(), 1u);
}

// Writing fails on a full disk and in a missing folder, with the system's reason. (Without memory
// for its levels: the outputs' test.)
TEST(RawHeightmapTest, WriteFailuresAreReported) {
  HeightGrid grid(9, 5);
  for (size_t i = 0; i < grid.Count(); ++i) grid.Data()[i] = 0.5f;
  std::string error;

  Raster<uint16_t> levels(9, 5);
  for (size_t i = 0; i < levels.Count(); ++i) levels.Data()[i] = 7;
  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(
      WriteImage({levels.Data(), 9, 5, PixelFormat::kGrey16}, FileFormat::kRaw, 0, full, &error));
  EXPECT_EQ(error, "No space left on device");
  std::fclose(full);

  const testing::TempFolder folder;
  EXPECT_FALSE(MakeRawHeightmap(grid, LevelRange{}, SilentProgress(), &error)
                   ->Save((folder / "no" / "x.raw").wstring(), 0, &error));
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace zelvo
