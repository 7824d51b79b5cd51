// The files of a map's heights as the binary writes them over a run of two maps: the 16-bit
// heightmap, the RAW heightmap and the float TIFF, the heightmaps over each map's own range, the
// EXR heights and the mesh, each holding the heights its run's map maker makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/map_maker.h"
#include "testing/exr_reader.h"
#include "testing/glb_reader.h"
#include "testing/png_reader.h"
#include "testing/run_binary.h"
#include "testing/tiff_reader.h"

namespace zelvo {
namespace {

class HeightsBinaryTest : public testing::BinaryTest {
 protected:
  // Runs the two tiny maps of seeds 3 and 4 with `options`: each map reports `steps`, and its
  // files are its description followed by each of `kinds`.
  void RunTwoMaps(std::vector<std::string> options, const std::string& steps,
                  std::initializer_list<const char*> kinds) {
    options.insert(options.begin(), {"/seed=3", "/multiple=2"});
    const testing::Result r = Run(testing::Tiny(options));
    EXPECT_EQ(r.out, steps + steps);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::set<std::string> expected;
    for (const int seed : {3, 4}) {
      for (const char* kind : kinds) expected.insert(MapName(seed) + kind);
    }
    ASSERT_EQ(Files(), expected);
  }

  static std::string MapName(int seed) {
    return "Seed=" + std::to_string(seed) + " Roughness=0.55";
  }

  // The heights of the tiny map of `seed`, as a single run of its seed makes them.
  static std::vector<float> Heights(int seed, uint32_t* width) {
    RunOptions options;
    options.widthInSections = 2;
    options.heightInSections = 1;
    options.sectionSize = 4;
    std::string error;
    const std::unique_ptr<MapMaker> maker = MapMaker::Create(options, &error);
    EXPECT_NE(maker, nullptr) << error;
    const MapData* map = maker->Make(seed, SilentProgress(), &error);
    EXPECT_NE(map, nullptr) << error;
    *width = map->grid.Width();
    return std::vector<float>(map->grid.Data(), map->grid.Data() + map->grid.Count());
  }

  // The little-endian 16-bit values of a RAW file.
  std::vector<uint16_t> RawLevels(const std::string& name) const {
    const std::string bytes = Bytes(name);
    std::vector<uint16_t> levels;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      levels.push_back(static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                             static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return levels;
  }
};

TEST_F(HeightsBinaryTest, SixteenBitRawAndFloatOverTwoMaps) {
  ASSERT_NO_FATAL_FAILURE(
      RunTwoMaps({"/bits=16", "/raw", "/float"},
                 "Generating..\n"
                 "Colourising.....\n"
                 "Compressing...\n"
                 "Building heightmap.....\n"
                 "Compressing...\n"
                 "Building RAW heightmap.....\n"
                 "Building float heights.....\n",
                 {" Render.png", " Heightmap.png", " Heightmap.raw", " Heights.tif"}));
  for (const int seed : {3, 4}) {
    const std::string name = MapName(seed);
    uint32_t width;
    const std::vector<float> heights = Heights(seed, &width);
    // The float file holds the map's heights exactly, as a single run of its seed makes them.
    const testing::DecodedTiff tiff =
        testing::ReadFloatTiff((folder_ / (name + " Heights.tif")).string());
    ASSERT_TRUE(tiff.ok) << name;
    ASSERT_EQ(tiff.values.size(), heights.size()) << name;
    for (size_t i = 0; i < heights.size(); ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(tiff.values[i]), std::bit_cast<uint32_t>(heights[i]))
          << name << " point " << i;
    }
    // The RAW file holds their 16-bit levels, and nothing more.
    const std::vector<uint16_t> levels = RawLevels(name + " Heightmap.raw");
    EXPECT_EQ(Bytes(name + " Heightmap.raw").size(), 9u * 5u * 2u) << name;
    ASSERT_EQ(levels.size(), heights.size()) << name;
    for (size_t i = 0; i < heights.size(); ++i) {
      EXPECT_EQ(levels[i], Level16(heights[i])) << name << " point " << i;
    }
    // The heightmap PNG is 16-bit grey: bit depth and colour type of its header.
    const std::string png = Bytes(name + " Heightmap.png");
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 16) << name;
    EXPECT_EQ(png[25], 0) << name;
  }
}

// A map no PNG file can hold still gets the files that can hold it; the PNGs are refused at the
// start and the run fails.
TEST_F(HeightsBinaryTest, MapNoPngCanHoldStillGetsItsOtherFiles) {
  const testing::Result r = Run(
      {"/seed=1", "/width=1000001", "/height=1", "/sectionsize=1", "/heightmap", "/raw", "/float"});
  EXPECT_EQ(r.out, "Generating\nBuilding RAW heightmap..\nBuilding float heights..\n");
  EXPECT_EQ(r.err,
            "zelvo: a map of 1000002 x 2 points cannot be saved as PNG: a PNG file holds at most "
            "1000000 pixels on a side\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Files(), (std::set<std::string>{"Seed=1 Roughness=0.55 Heightmap.raw",
                                            "Seed=1 Roughness=0.55 Heights.tif"}));
  EXPECT_EQ(Bytes("Seed=1 Roughness=0.55 Heightmap.raw").size(), 1000002u * 2u * 2u);
  const testing::DecodedTiff tiff =
      testing::ReadFloatTiff((folder_ / "Seed=1 Roughness=0.55 Heights.tif").string());
  EXPECT_TRUE(tiff.ok);
  EXPECT_EQ(tiff.width, 1000002u);
  EXPECT_EQ(tiff.height, 2u);
}

// With /levels=full each map's heightmaps span its own heights: its lowest point is level 0 and
// its highest the top level, in the PNG and the RAW file alike, and the range used is printed
// after the map's progress lines, as the heights themselves.
TEST_F(HeightsBinaryTest, FullLevelsOverTwoMaps) {
  const testing::Result r =
      Run(testing::Tiny({"/seed=3", "/multiple=2", "/bits=16", "/raw", "/levels=full"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string progress =
      "Generating..\n"
      "Colourising.....\n"
      "Compressing...\n"
      "Building heightmap.....\n"
      "Compressing...\n"
      "Building RAW heightmap.....\n"
      "Levels: /levels=";
  size_t at = 0;  // where the next map's lines begin in standard output
  for (const int seed : {3, 4}) {
    const std::string name = "Seed=" + std::to_string(seed) + " Roughness=0.55";
    uint32_t width;
    const std::vector<float> heights = Heights(seed, &width);
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());

    ASSERT_EQ(r.out.compare(at, progress.size(), progress), 0) << r.out;
    const size_t from = at + progress.size();
    const size_t colon = r.out.find(':', from);
    const size_t end = r.out.find('\n', from);
    ASSERT_LT(colon, end) << r.out;
    EXPECT_EQ(std::stod(r.out.substr(from, colon - from)), *low) << r.out;
    EXPECT_EQ(std::stod(r.out.substr(colon + 1, end - colon - 1)), *high) << r.out;
    at = end + 1;

    const std::vector<uint16_t> raw = RawLevels(name + " Heightmap.raw");
    const testing::DecodedPng png =
        testing::ReadPng((folder_ / (name + " Heightmap.png")).string());
    ASSERT_TRUE(png.ok) << name;
    ASSERT_EQ(raw.size(), heights.size()) << name;
    ASSERT_EQ(png.samples.size(), 2 * heights.size()) << name;
    for (size_t i = 0; i < heights.size(); ++i) {
      EXPECT_EQ(png.samples[2 * i] << 8 | png.samples[2 * i + 1], raw[i]) << name << " " << i;
      // Evenly spread: a level's place among all of them is its height's among the heights.
      const double share = (heights[i] - *low) / (static_cast<double>(*high) - *low);
      EXPECT_EQ(raw[i], static_cast<uint16_t>(share * 65535)) << name << " " << i;
    }
    EXPECT_EQ(raw[low - heights.begin()], 0) << name;
    EXPECT_EQ(raw[high - heights.begin()], 65535) << name;
  }
  EXPECT_EQ(at, r.out.size()) << r.out;
}

// The EXR file and the mesh are made after the PNG files, each a step of its own, and hold the
// map: the EXR file its heights bit for bit, as the float TIFF does, and the mesh a vertex per
// point at the height times the vertical scale (a tenth of the section size), with the colour
// map as its texture.
TEST_F(HeightsBinaryTest, ExrAndMeshOverTwoMaps) {
  ASSERT_NO_FATAL_FAILURE(
      RunTwoMaps({"/colour", "/mesh", "/exr", "/float"},
                 "Generating..\n"
                 "Colourising.....\n"
                 "Compressing...\n"
                 "Building float heights.....\n"
                 "Building EXR heights.....\n"
                 "Building mesh.....\n",
                 {" Render.png", " Heights.tif", " Heights.exr", " Terrain.glb"}));
  for (const int seed : {3, 4}) {
    const std::string name = MapName(seed);
    uint32_t width;
    const std::vector<float> heights = Heights(seed, &width);
    // Read back by OpenEXR, where the tests were built with it.
    const testing::DecodedExr exr = testing::ReadExr((folder_ / (name + " Heights.exr")).string());
    if (testing::kExrReader) {
      ASSERT_TRUE(exr.ok) << name << exr.error;
      ASSERT_EQ(exr.values.size(), heights.size()) << name;
      for (size_t i = 0; i < heights.size(); ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(exr.values[i]), std::bit_cast<uint32_t>(heights[i]))
            << name << " point " << i;
      }
    }

    const testing::Glb glb = testing::ReadGlb(Bytes(name + " Terrain.glb"));
    ASSERT_EQ(glb.error, "") << name;
    const nlohmann::json& attributes = glb.gltf["meshes"][0]["primitives"][0]["attributes"];
    const std::vector<float> positions = glb.Accessor<float>(attributes["POSITION"]);
    ASSERT_EQ(positions.size(), 3 * heights.size()) << name;
    for (size_t i = 0; i < heights.size(); ++i) {
      EXPECT_EQ(positions[3 * i], static_cast<float>(i % width)) << name << " point " << i;
      EXPECT_EQ(positions[3 * i + 1], heights[i] * 0.4f) << name << " point " << i;
      EXPECT_EQ(positions[3 * i + 2], static_cast<float>(i / width)) << name << " point " << i;
    }
    // The texture is the colour map's picture.
    const nlohmann::json& image = glb.gltf["images"][0];
    EXPECT_EQ(testing::PixelsSha256(testing::ReadPngBytes(glb.View(image["bufferView"]))),
              testing::PixelsSha256(testing::ReadPng((folder_ / (name + " Render.png")).string())))
        << name;
  }
}

// The mesh's texture is the map's colour map as its PNG file shows it, however the map is coloured:
// by the ramp, by a ramp file with shading, with its rivers. Written beside the colour map, the
// texture is that very file; without it (only the heightmap asked for), the mesh paints the same
// colours itself.
TEST_F(HeightsBinaryTest, MeshTextureIsTheColourMap) {
  static const struct {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"plain", {}},
      {"shaded desert", {"/shade", "/ramp=desert"}},
      {"rivers", {"/rivers=10"}},
  };
  const auto fileEnding = [this](const char* ending) {
    for (const std::string& name : Files()) {
      if (name.ends_with(ending)) return name;
    }
    return std::string();
  };
  const auto texture = [&](const std::string& glbName) {
    const testing::Glb glb = testing::ReadGlb(Bytes(glbName));
    EXPECT_EQ(glb.error, "") << glbName;
    return glb.error.empty() ? glb.View(glb.gltf["images"][0]["bufferView"]) : "";
  };
  std::string plain;
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"/seed=3",         "/width=4", "/height=4",
                                       "/sectionsize=16", "/nosea",   "/mesh"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    folder_.Reset();
    ASSERT_EQ(Run(arguments).status, 0) << c.name;
    const std::string render = fileEnding(" Render.png");
    const testing::DecodedPng colourMap = testing::ReadPng((folder_ / render).string());
    ASSERT_TRUE(colourMap.ok) << c.name;
    const std::string beside = texture(fileEnding(" Terrain.glb"));
    const testing::DecodedPng besidePng = testing::ReadPngBytes(beside);
    ASSERT_TRUE(besidePng.ok) << c.name;
    EXPECT_EQ(besidePng.pixels, colourMap.pixels) << c.name;
    EXPECT_TRUE(beside == Bytes(render)) << c.name << ": the texture is not the colour map's file";

    folder_.Reset();
    arguments.push_back("/heightmap");
    ASSERT_EQ(Run(arguments).status, 0) << c.name;
    ASSERT_EQ(fileEnding(" Render.png"), "") << c.name;
    const testing::DecodedPng alone = testing::ReadPngBytes(texture(fileEnding(" Terrain.glb")));
    ASSERT_TRUE(alone.ok) << c.name;
    EXPECT_EQ(alone.pixels, colourMap.pixels) << c.name;

    // Each way of colouring shows: the ramp's colours alone would not pass.
    if (plain.empty()) {
      plain = testing::PixelsSha256(colourMap);
    } else {
      EXPECT_NE(testing::PixelsSha256(colourMap), plain) << c.name;
    }
  }
}

// The Khronos glTF validator finds no error in a mesh, on a map that wraps and one that does not,
// where node and the validator are installed (npm ci --prefix tools/gltf).
TEST_F(HeightsBinaryTest, MeshPassesTheKhronosValidator) {
  const std::string tools = ZELVO_TOOLS_DIR "/gltf";
  if (std::system("node --version > /dev/null 2>&1") != 0 ||
      !std::filesystem::exists(tools + "/node_modules/gltf-validator")) {
    GTEST_SKIP() << "node or the glTF validator is not installed: npm ci --prefix tools/gltf";
  }
  for (const char* options : {"/seed=6 /width=3 /height=2 /sectionsize=16",
                              "/seed=7 /sectionsize=8 /wrap /nosea /waterlevel=0.4"}) {
    folder_.Reset();
    std::vector<std::string> arguments{"/mesh", "/heightmap"};
    std::istringstream words(options);
    for (std::string word; words >> word;) arguments.push_back(word);
    ASSERT_EQ(Run(arguments).status, 0) << options;
    std::string glb;
    for (const std::string& name : Files()) {
      if (name.ends_with(" Terrain.glb")) glb = (folder_ / name).string();
    }
    ASSERT_NE(glb, "") << options;
    const std::string command = "node '" + tools + "/validate.js' '" + glb + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << options << "\n" << report;
    EXPECT_NE(report.find(": 0 errors, 0 warnings,"), std::string::npos) << options << report;
    std::cout << report;
  }
}

}  // namespace
}  // namespace zelvo
