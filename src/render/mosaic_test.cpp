#include "render/mosaic.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/run_binary.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// The world's byte at (x, y): every tile that holds the point holds this.
uint8_t WorldByte(uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 7 + y * 13 + 1); }

std::string TileName(uint32_t x, uint32_t y) {
  return "Seed=1 & <x> Heightmap_x" + std::to_string(x) + "_y" + std::to_string(y) + ".png";
}

// GDAL reads the mosaic of a world's tiles as the world: its size, every pixel, and any window
// across the tiles' shared edges; and it opens the mosaic before any tile exists. The names hold
// characters that XML must escape.
TEST(MosaicTest, GdalReadsTheTilesAsTheWorld) {
  if (!testing::ProgramInstalled("gdal_translate"))
    GTEST_SKIP() << "gdal_translate is not installed (Debian's gdal-bin)";
  testing::TempFolder folder;
  const uint32_t columns = 3, rows = 2, size = 4;
  const Mosaic mosaic{columns, rows, size, MosaicPixels::kGrey8, TileName};
  const fs::path vrt = folder.Path() / "Seed=1 Heightmap.vrt";
  std::string error;
  ASSERT_TRUE(SaveMosaic(vrt.string(), mosaic, &error)) << error;
  const std::string info =
      "cd '" + folder.Path().string() + "' && gdalinfo 'Seed=1 Heightmap.vrt' >info.txt 2>&1";
  ASSERT_EQ(std::system(info.c_str()), 0) << folder.Contents("info.txt");
  EXPECT_NE(folder.Contents("info.txt").find("Size is 13, 9"), std::string::npos)
      << folder.Contents("info.txt");

  for (uint32_t ty = 0; ty < rows; ++ty) {
    for (uint32_t tx = 0; tx < columns; ++tx) {
      FIBITMAP* bitmap = FreeImage_Allocate(size + 1, size + 1, 8);
      ASSERT_NE(bitmap, nullptr);
      RGBQUAD* palette = FreeImage_GetPalette(bitmap);
      for (int i = 0; i < 256; ++i) {
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
      }
      for (uint32_t y = 0; y <= size; ++y) {
        // The image library's rows run from the bottom up.
        BYTE* row = FreeImage_GetScanLine(bitmap, static_cast<int>(size - y));
        for (uint32_t x = 0; x <= size; ++x) row[x] = WorldByte(tx * size + x, ty * size + y);
      }
      const std::string name = (folder.Path() / TileName(tx, ty)).string();
      ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, name.c_str(), 0));
      FreeImage_Unload(bitmap);
    }
  }
  static const struct {
    uint32_t x0, y0, width, height;
  } windows[] = {{0, 0, 13, 9}, {3, 2, 6, 5}, {8, 4, 1, 1}, {12, 8, 1, 1}};
  for (const auto& w : windows) {
    const std::string command =
        "cd '" + folder.Path().string() + "' && gdal_translate -q -of XYZ -srcwin " +
        std::to_string(w.x0) + " " + std::to_string(w.y0) + " " + std::to_string(w.width) + " " +
        std::to_string(w.height) + " 'Seed=1 Heightmap.vrt' window.xyz >log.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.Contents("log.txt");
    // A line "column row value" for each point, in raster order.
    std::istringstream lines(folder.Contents("window.xyz"));
    for (uint32_t y = 0; y < w.height; ++y) {
      for (uint32_t x = 0; x < w.width; ++x) {
        double column, row;
        int value = -1;
        lines >> column >> row >> value;
        EXPECT_EQ(value, WorldByte(w.x0 + x, w.y0 + y))
            << "window " << w.x0 << "," << w.y0 << ": " << x << "," << y;
      }
    }
    int more;
    EXPECT_FALSE(lines >> more >> more >> more) << "more points than the window's";
  }
}

// GDAL opens a mosaic of each kind of tile file, none of them made yet, with the bands and type
// that kind has.
TEST(MosaicTest, GdalOpensEveryKindBeforeItsTiles) {
  if (!testing::ProgramInstalled("gdal_translate"))
    GTEST_SKIP() << "gdal_translate is not installed (Debian's gdal-bin)";
  static const struct {
    MosaicPixels pixels;
    std::vector<std::string> bands;
  } cases[] = {
      {MosaicPixels::kGrey8, {"Type=Byte, ColorInterp=Gray"}},
      {MosaicPixels::kGrey16, {"Type=UInt16, ColorInterp=Gray"}},
      {MosaicPixels::kRgb8,
       {"Type=Byte, ColorInterp=Red", "Type=Byte, ColorInterp=Green",
        "Type=Byte, ColorInterp=Blue"}},
      {MosaicPixels::kFloat32, {"Type=Float32, ColorInterp=Gray"}},
  };
  testing::TempFolder folder;
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(
        SaveMosaic((folder.Path() / "world.vrt").string(), {4, 3, 256, c.pixels, TileName}, &error))
        << error;
    const std::string command =
        "cd '" + folder.Path().string() + "' && gdalinfo world.vrt >info.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << folder.Contents("info.txt");
    const std::string info = folder.Contents("info.txt");
    EXPECT_NE(info.find("Size is 1025, 769"), std::string::npos) << info;
    for (size_t b = 0; b < c.bands.size(); ++b) {
      EXPECT_NE(info.find("Band " + std::to_string(b + 1) + " Block="), std::string::npos) << info;
      EXPECT_NE(info.find(c.bands[b]), std::string::npos) << info;
    }
    EXPECT_EQ(info.find("Band " + std::to_string(c.bands.size() + 1)), std::string::npos) << info;
  }
}

}  // namespace
}  // namespace zelvo
