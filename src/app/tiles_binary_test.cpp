// End-to-end tests of worlds of tiles: every tile file equals, point for point, the window of the
// same file of the map made whole, for every kind of file and the options that shape a map; the
// tiles a run is asked for are those it makes; what cannot be made in tiles is refused before
// anything is written; and GDAL reads the mosaic of a world's tiles as the whole map.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/exr_reader.h"
#include "testing/png_reader.h"
#include "testing/run_binary.h"
#include "testing/temp_folder.h"
#include "testing/tiff_reader.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testing::Result;

// A file's points as bytes, whatever its kind: a row after another, `cell` bytes a point.
struct Points {
  bool ok = false;
  uint32_t width = 0, height = 0, cell = 0;
  std::string bytes;

  std::string Window(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) const {
    std::string out;
    for (uint32_t y = y0; y < y0 + h; ++y) {
      out.append(bytes, (size_t{y} * width + x0) * cell, size_t{w} * cell);
    }
    return out;
  }
};

Points FloatPoints(bool ok, uint32_t width, uint32_t height, const std::vector<float>& values) {
  Points p{ok, width, height, 4, std::string(values.size() * 4, '\0')};
  if (!values.empty()) std::memcpy(p.bytes.data(), values.data(), p.bytes.size());
  return p;
}

// Reads a file of the program's: `side` is the width of a RAW file, which has no header.
Points ReadPoints(const fs::path& path, uint32_t side) {
  const std::string name = path.string();
  if (name.ends_with(".png")) {
    const testing::DecodedPng png = testing::ReadPng(name);
    return {png.ok, png.width, png.height, png.bitDepth * png.channels / 8,
            std::string(png.samples.begin(), png.samples.end())};
  }
  if (name.ends_with(".tif")) {
    const testing::DecodedTiff tiff = testing::ReadFloatTiff(name);
    return FloatPoints(tiff.ok, tiff.width, tiff.height, tiff.values);
  }
  if (name.ends_with(".exr")) {
    const testing::DecodedExr exr = testing::ReadExr(name);
    return FloatPoints(exr.ok, exr.width, exr.height, exr.values);
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string raw = bytes.str();
  return {in.good() || in.eof(), side, static_cast<uint32_t>(raw.size() / 2 / side), 2, raw};
}

// A tile's file name, "<whole name's stem>_x<column>_y<row><ending>", taken apart.
struct TileName {
  bool ok = false;
  std::string whole;  // the name of the whole map's file of that kind
  uint32_t column = 0, row = 0;
};

TileName SplitTileName(const std::string& name) {
  TileName tile;
  const size_t dot = name.rfind('.'), x = name.rfind("_x"), y = name.rfind("_y");
  if (dot == std::string::npos || x == std::string::npos || y == std::string::npos || x > y ||
      y > dot) {
    return tile;
  }
  const std::string column = name.substr(x + 2, y - x - 2), row = name.substr(y + 2, dot - y - 2);
  const auto digits = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(column) || !digits(row)) return tile;
  tile = {true, name.substr(0, x) + name.substr(dot), static_cast<uint32_t>(std::stoul(column)),
          static_cast<uint32_t>(std::stoul(row))};
  return tile;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Runs in two folders of the test's own: one for the map made whole, one for its tiles.
class TilesTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    folder_.Reset();
    fs::create_directory(whole_);
    fs::create_directory(tiles_);
  }
  Result Run(const fs::path& folder, std::vector<std::string> arguments) {
    arguments.push_back("/quiet");
    return testing::RunBinary(folder, testing::Launch(std::move(arguments)));
  }
  testing::TempFolder folder_;
  const fs::path whole_ = folder_.Path() / "whole";
  const fs::path tiles_ = folder_.Path() / "tiles";
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Each tile of each file kind is the whole map's window there, byte for byte in its points,
// with every sea, wrap and water-level option, the island, a ramp, shading and fixed levels.
TEST_F(TilesTest, EveryTileIsTheWholeMapsWindow) {
  static const struct {
    const char* options;
    uint32_t tileSize;
  } cases[] = {
      {"/seed=37 /sectionsize=32 /width=4 /height=3 /shade /hillshade /float /bits=16 /raw", 32},
      {"/seed=5 /sectionsize=16 /wrap /nosea /shade /hillshade /float /raw /exr", 16},
      {"/seed=6 /sectionsize=32 /hwrap /vsea /island /shade /hillshade", 8},
      {"/seed=7 /sectionsize=32 /width=3 /height=2 /island /waterlevel=0.2 /roughness=0.6 "
       "/ramp=atlas /shade /multidirectional /bits=16 /levels=-1:1.5",
       16},
      {"/seed=-8 /sectionsize=16 /vwrap /hsea /hillshade /zfactor=40 /azimuth=100 /float", 64},
      {"/seed=9 /sectionsize=4 /width=8 /height=4 /colour", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    Reset();
    const std::vector<std::string> options = Words(c.options);
    ASSERT_EQ(Run(whole_, options).status, 0);
    std::vector<std::string> tiled = options;
    tiled.push_back("/tilesize=" + std::to_string(c.tileSize));
    const Result r = Run(tiles_, tiled);
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, Points> wholeFiles;
    std::set<std::string> kinds;
    size_t compared = 0;
    const uint32_t side = c.tileSize + 1;
    // A build without an EXR reader (a cross build) cannot decode the EXR files: they are left out.
    const auto readable = [](const std::string& name) {
      return testing::kExrReader || !name.ends_with(".exr");
    };
    for (const std::string& name : Names(tiles_)) {
      if (!readable(name)) continue;
      const TileName parts = SplitTileName(name);
      ASSERT_TRUE(parts.ok) << name;
      const std::string wholeName = parts.whole;
      kinds.insert(wholeName);
      if (!wholeFiles.count(wholeName)) {
        // The whole map's width, for its RAW file: that of any of its PNG or TIFF files.
        uint32_t width = 0;
        for (const std::string& other : Names(whole_)) {
          if (!other.ends_with(".raw")) width = ReadPoints(whole_ / other, 0).width;
          if (width != 0) break;
        }
        wholeFiles[wholeName] = ReadPoints(whole_ / wholeName, width);
        ASSERT_TRUE(wholeFiles[wholeName].ok) << wholeName;
      }
      const Points& whole = wholeFiles[wholeName];
      const Points tile = ReadPoints(tiles_ / name, side);
      ASSERT_TRUE(tile.ok) << name;
      ASSERT_EQ(tile.width, side) << name;
      ASSERT_EQ(tile.height, side) << name;
      const uint32_t x0 = parts.column * c.tileSize;
      const uint32_t y0 = parts.row * c.tileSize;
      EXPECT_TRUE(tile.bytes == whole.Window(x0, y0, side, side)) << name;
      ++compared;
    }
    // Every kind of file the whole map has, and every tile of it.
    std::set<std::string> wholeKinds;
    for (const std::string& name : Names(whole_)) {
      if (readable(name)) wholeKinds.insert(name);
    }
    EXPECT_EQ(kinds, wholeKinds);
    const uint32_t width = wholeFiles.begin()->second.width - 1;
    const uint32_t height = wholeFiles.begin()->second.height - 1;
    EXPECT_EQ(compared, kinds.size() * (width / c.tileSize) * (height / c.tileSize));
  }
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A run asked for some tiles makes those and no other, the same files as the run of the whole
// world, in any of the forms a job runner gives them.
TEST_F(TilesTest, RunsMakeTheTilesTheyAreAskedFor) {
  const std::vector<std::string> world = {"/seed=3",     "/sectionsize=8", "/width=4",  "/height=3",
                                          "/tilesize=8", "/colour",        "/hillshade"};
  ASSERT_EQ(Run(whole_, world).status, 0);
  const std::set<std::string> all = Names(whole_);
  ASSERT_EQ(all.size(), 24u);
  static const struct {
    const char* tile;
    std::vector<std::string> made;  // the tiles' ends of names
  } cases[] = {
      {"/tile=0", {"_x0_y0"}},     {"/tile=6", {"_x2_y1"}},
      {"/TILE=3,2", {"_x3_y2"}},   {"/tile=3-5", {"_x3_y0", "_x0_y1", "_x1_y1"}},
      {"/tile=11-11", {"_x3_y2"}}, {"-tile=0,0", {"_x0_y0"}},
  };
  for (const auto& c : cases) {
    fs::remove_all(tiles_);
    fs::create_directory(tiles_);
    std::vector<std::string> arguments = world;
    arguments.push_back(c.tile);
    const Result r = Run(tiles_, arguments);
    ASSERT_EQ(r.status, 0) << c.tile << r.err;
    std::set<std::string> expected;
    for (const std::string& end : c.made) {
      for (const char* kind : {" Render", " Hillshade"}) {
        expected.insert("Seed=3 Roughness=0.55" + std::string(kind) + end + ".png");
      }
    }
    EXPECT_EQ(Names(tiles_), expected) << c.tile;
    for (const std::string& name : expected) {
      EXPECT_TRUE(all.count(name)) << c.tile << ": " << name;
      EXPECT_EQ(Bytes(tiles_ / name), Bytes(whole_ / name)) << c.tile << ": " << name;
    }
  }
}

// On a world far too large to make whole (4096 x 4096 sections of 256: 1,048,577 points a side),
// a tile of 1025 points equals the four tiles of 513 inside it, file by file, lit at their edges
// by the points around them.
TEST_F(TilesTest, LargeTileOfAHugeWorldEqualsTheSmallerTilesInside) {
  const std::vector<std::string> world = {"/seed=2", "/width=4096", "/height=4096", "/float",
                                          "/shade",  "/hillshade",  "/bits=16"};
  std::vector<std::string> large = world, small = world;
  large.insert(large.end(), {"/tilesize=1024", "/tile=700,300"});
  small.insert(small.end(), {"/tilesize=512", "/tile=1400,600"});
  const Result r = Run(whole_, large);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* y : {"600", "601"}) {
    for (const char* x : {"1400", "1401"}) {
      small.back() = std::string("/tile=") + x + "," + y;
      ASSERT_EQ(Run(tiles_, small).status, 0) << small.back();
    }
  }
  size_t compared = 0;
  for (const std::string& name : Names(whole_)) {
    const size_t at = name.rfind("_x700_y300");
    ASSERT_NE(at, std::string::npos) << name;
    const Points big = ReadPoints(whole_ / name, 0);
    ASSERT_TRUE(big.ok) << name;
    for (uint32_t dy = 0; dy < 2; ++dy) {
      for (uint32_t dx = 0; dx < 2; ++dx) {
        const std::string part = name.substr(0, at) + "_x" + std::to_string(1400 + dx) + "_y" +
                                 std::to_string(600 + dy) + name.substr(at + 10);
        const Points tile = ReadPoints(tiles_ / part, 0);
        ASSERT_TRUE(tile.ok) << part;
        EXPECT_TRUE(tile.bytes == big.Window(512 * dx, 512 * dy, 513, 513)) << part;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 4u * 4);
}

// What a world of tiles cannot be, or cannot have yet, is refused before anything is written:
// the argument, the reason, status 2.
TEST_F(TilesTest, RefusalsBeforeAnyWork) {
  static const struct {
    std::vector<std::string> arguments;
    const char* rejected;
    const char* reason;
  } cases[] = {
      {{"/tilesize=300"}, "/tilesize=300", "/tilesize must be a power of 2 from 1 to 16384"},
      {{"/tilesize=32768"}, "/tilesize=32768", "/tilesize must be a power of 2 from 1 to 16384"},
      {{"/tilesize=2048"},
       "/tilesize=2048",
       "/tilesize must divide the map's width and height in steps, 1024 x 1024"},
      {{"/width=3", "/sectionsize=64", "/tilesize=128"},
       "/tilesize=128",
       "/tilesize must divide the map's width and height in steps, 192 x 256"},
      {{"/tile=3"}, "/tile=3", "/tile needs /tilesize=N, the size of the world's tiles"},
      {{"/vrt"}, "/vrt", "/vrt needs /tilesize=N: it is the mosaic of a world's tiles"},
      {{"/tilesize=512", "/tile=4"},
       "/tile=4",
       "/tile must be a tile of the world of 2 x 2 tiles: 0 to 3, or X,Y from 0,0 to 1,1"},
      {{"/tilesize=512", "/tile=2,0"},
       "/tile=2,0",
       "/tile must be a tile of the world of 2 x 2 tiles: 0 to 3, or X,Y from 0,0 to 1,1"},
      {{"/tilesize=512", "/tile=3-2"}, "/tile=3-2", "/tile must be K0-K1 with K0 at most K1"},
      {{"/tilesize=512", "/tile=x"},
       "/tile=x",
       "/tile must be a tile's number K (across, then down, from 0), a range K0-K1, or its "
       "column and row X,Y"},
      {{"/tilesize=512", "/rivers"},
       "/tilesize=512",
       "/rivers needs the whole map: it cannot be made in tiles yet"},
      {{"/erode", "/tilesize=512"},
       "/tilesize=512",
       "/erode needs the whole map: it cannot be made in tiles yet"},
      {{"/tilesize=512", "/uplift"},
       "/tilesize=512",
       "/uplift needs the whole map: it cannot be made in tiles yet"},
      {{"/tilesize=512", "/sheet"},
       "/tilesize=512",
       "/sheet needs whole maps: it cannot be made "
       "from tiles"},
      {{"/tilesize=512", "/mesh"}, "/tilesize=512", "/mesh cannot be made in tiles yet"},
      {{"/tilesize=512", "/levels=full"},
       "/tilesize=512",
       "/levels=full would give each tile its own range and put steps at the seams: give "
       "/levels=A:B"},
      {{"/tilesize=512", "/ramp=percent.txt"},
       "/tilesize=512",
       "a ramp of percentages takes the whole map's range, which a tile does not know: give its "
       "elevations as heights"},
  };
  std::ofstream(tiles_ / "percent.txt") << "0% 0 0 0\n100% 255 255 255\n";
  for (const auto& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "/seed=1");
    const Result r = Run(tiles_, arguments);
    EXPECT_EQ(r.status, 2) << c.rejected;
    EXPECT_EQ(r.out, std::string("Invalid argument: ") + c.rejected + "\n");
    EXPECT_EQ(r.err,
              std::string("zelvo: ") + c.reason + "\nzelvo: see 'zelvo --help' for the options\n");
    EXPECT_EQ(Names(tiles_), std::set<std::string>{"percent.txt"}) << c.rejected;
  }
}

// GDAL reads each mosaic of a world's tiles as the whole map's file: its every point, with the
// tiles made by two processes, one of which also wrote the mosaics before any tile existed.
TEST_F(TilesTest, GdalReadsTheMosaicsAsTheWholeMap) {
  if (!testing::ProgramInstalled("gdal_translate"))
    GTEST_SKIP() << "gdal_translate is not installed (Debian's gdal-bin)";
  const std::vector<std::string> map = {"/seed=11",   "/sectionsize=16", "/width=4",
                                        "/height=3",  "/hwrap",          "/shade",
                                        "/hillshade", "/float",          "/bits=16"};
  ASSERT_EQ(Run(whole_, map).status, 0);
  std::vector<std::string> first = map, second = map;
  first.insert(first.end(), {"/tilesize=16", "/tile=0-5", "/vrt"});
  second.insert(second.end(), {"/tilesize=16", "/tile=6-11"});
  ASSERT_EQ(Run(tiles_, first).status, 0);
  ASSERT_EQ(Run(tiles_, second).status, 0);
  const std::string name = "Seed=11 Roughness=0.55";
  static const struct {
    const char* mosaic;
    const char* whole;
  } cases[] = {
      {" Render.vrt", " Render.png"},
      {" Heightmap.vrt", " Heightmap.png"},
      {" Hillshade.vrt", " Hillshade.png"},
      {" Heights.vrt", " Heights.tif"},
  };
  for (const auto& c : cases) {
    const std::string command = "cd '" + tiles_.string() + "' && gdal_translate -q -of GTiff '" +
                                name + c.mosaic + "' mosaic.tif >gdal.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.mosaic << Bytes(tiles_ / "gdal.log");
    const std::string check = "cd '" + folder_.Path().string() +
                              "' && gdal_translate -q -of GTiff 'whole/" + name + c.whole +
                              "' whole.tif >gdal.log 2>&1 && gdalinfo -checksum tiles/mosaic.tif "
                              "| grep Checksum >a.txt && gdalinfo -checksum whole.tif | grep "
                              "Checksum >b.txt && cmp -s a.txt b.txt";
    EXPECT_EQ(std::system(check.c_str()), 0) << c.mosaic << ": " << Bytes(folder_.Path() / "a.txt")
                                             << " / " << Bytes(folder_.Path() / "b.txt");
    fs::remove(tiles_ / "mosaic.tif");
  }
}

}  // namespace
}  // namespace zelvo
