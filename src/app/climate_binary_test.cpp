// End-to-end tests of the climate's files: /climate, /biomes and /splat write their files in
// their formats (grey, palette, RGBA) under their names, the splat weights sum to 255 in the file
// as written, the colour map coloured by biome shows each biome in its one colour, the same bytes
// come from any number of threads, wrapped maps keep their seams, and what is refused is refused
// before anything is written.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/biomes.h"
#include "testing/png_reader.h"
#include "testing/run_binary.h"

namespace zelvo {
namespace {

using testing::DecodedPng;
using testing::Result;

class ClimateBinaryTest : public testing::BinaryTest {
 protected:
  DecodedPng Png(const std::string& name) const {
    return testing::ReadPng((folder_.Path() / name).string());
  }
};

// Every file a run writes, by name, for the options that name or shape them.
TEST_F(ClimateBinaryTest, FilesAndNames) {
  static const struct {
    std::vector<std::string> arguments;
    std::set<std::string> files;
  } cases[] = {
      {{"/climate"},
       {"Seed=5 Roughness=0.55 Render.png", "Seed=5 Roughness=0.55 Heightmap.png",
        "Seed=5 Roughness=0.55 Moisture.png", "Seed=5 Roughness=0.55 Temperature.png"}},
      // The colour map shows the biomes, and says so; the heightmap is as it was.
      {{"/biomes", "/splat"},
       {"Seed=5 Roughness=0.55 Biomes Render.png", "Seed=5 Roughness=0.55 Heightmap.png",
        "Seed=5 Roughness=0.55 Biomes.png", "Seed=5 Roughness=0.55 Splat.png"}},
      {{"/splat", "/colour", "/rivers"},
       {"Seed=5 Roughness=0.55 Rivers Render.png", "Seed=5 Roughness=0.55 Rivers Rivers.png",
        "Seed=5 Roughness=0.55 Rivers Splat.png"}},
      // Other latitudes and winds are in every name of the map, so that runs keep their files.
      {{"/climate", "/heightmap", "/latitude=10:-10.5", "/wind=90"},
       {"Seed=5 Roughness=0.55 Latitude=10:-10.5 Wind=90 Heightmap.png",
        "Seed=5 Roughness=0.55 Latitude=10:-10.5 Wind=90 Moisture.png",
        "Seed=5 Roughness=0.55 Latitude=10:-10.5 Wind=90 Temperature.png"}},
      {{"/biomes", "/colour", "/wind=33.3", "/latitude=60:30"},
       {"Seed=5 Roughness=0.55 Wind=33.3 Biomes Render.png",
        "Seed=5 Roughness=0.55 Wind=33.3 Biomes.png"}},
      // Without the climate, a wind or latitude changes nothing, names included.
      {{"/wind=90", "/latitude=0:0", "/colour"}, {"Seed=5 Roughness=0.55 Render.png"}},
      // The sheet shows the colour maps, so the biomes too.
      {{"/biomes", "/sheet", "/multiple=2"},
       {"Seed=5 Roughness=0.55 Biomes.png", "Seed=6 Roughness=0.55 Biomes.png",
        "Seeds 5-6 Roughness=0.55 Biomes Sheet.png"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"/seed=5", "/sectionsize=16"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    folder_.Reset();
    const Result r = Run(arguments);
    EXPECT_EQ(r.status, 0) << c.arguments[0] << r.err;
    EXPECT_EQ(r.err, "") << c.arguments[0];
    EXPECT_EQ(Files(), c.files) << c.arguments[0];
  }
}

// The formats as written: grey levels, a palette of the biomes' colours with one index a class,
// RGBA weights that sum to 255 at every point, and a colour map whose every point is its biome's
// colour, the rivers and lakes a class of their own.
TEST_F(ClimateBinaryTest, FormatsAsWritten) {
  for (const bool wrap : {false, true}) {
    folder_.Reset();
    std::vector<std::string> arguments = {"/seed=37", "/sectionsize=32", "/climate",
                                          "/biomes",  "/splat",          "/rivers"};
    if (wrap) arguments.insert(arguments.end(), {"/wrap", "/nosea"});
    const Result r = Run(arguments);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string name = "Seed=37 Roughness=0.55 Rivers";
    for (const char* grey : {" Moisture.png", " Temperature.png"}) {
      const DecodedPng png = Png(name + grey);
      ASSERT_TRUE(png.ok) << grey;
      EXPECT_EQ(png.width, 129u);
      EXPECT_EQ(png.channels, 1u) << grey;
      EXPECT_EQ(png.bitDepth, 8u) << grey;
      for (size_t i = 0; i < png.pixels.size(); ++i) {
        ASSERT_EQ(png.pixels[i], (testing::Rgb{png.samples[i], png.samples[i], png.samples[i]}))
            << grey << " is grey";
      }
    }
    const DecodedPng biomes = Png(name + " Biomes.png");
    const DecodedPng colours = Png(name + " Biomes Render.png");
    const DecodedPng splat = Png(name + " Splat.png");
    ASSERT_TRUE(biomes.ok && colours.ok && splat.ok);
    EXPECT_EQ(biomes.channels, 1u);
    EXPECT_EQ(biomes.bitsPerPixel, 8u);
    EXPECT_EQ(splat.channels, 4u);
    EXPECT_EQ(splat.bitDepth, 8u);
    std::set<int> classes;
    for (size_t i = 0; i < biomes.samples.size(); ++i) {
      const uint8_t index = biomes.samples[i];
      ASSERT_LT(index, kBiomeCount) << i;
      classes.insert(index);
      const Colour c = kBiomes[index].colour;
      const testing::Rgb expected{c.red, c.green, c.blue};
      ASSERT_EQ(biomes.pixels[i], expected) << "the palette's colour of class " << int{index};
      ASSERT_EQ(colours.pixels[i], expected) << "the colour map at " << i;
      const uint8_t* w = &splat.samples[4 * i];
      ASSERT_EQ(w[0] + w[1] + w[2] + w[3], 255) << "splat weights at " << i;
    }
    EXPECT_GE(classes.size(), 6u) << wrap;
    EXPECT_TRUE(classes.count(static_cast<int>(Biome::kFreshWater))) << wrap;
    // A wrapped map's repeated last column and row are its first, in every file.
    if (!wrap) continue;
    for (const char* kind : {" Moisture.png", " Temperature.png", " Biomes.png", " Splat.png"}) {
      const DecodedPng png = Png(name + kind);
      const size_t cell = png.channels, w = png.width, h = png.height;
      for (size_t y = 0; y < h; ++y) {
        for (size_t k = 0; k < cell; ++k) {
          ASSERT_EQ(png.samples[(y * w + w - 1) * cell + k], png.samples[y * w * cell + k])
              << kind << " row " << y;
        }
      }
      for (size_t i = 0; i < w * cell; ++i) {
        ASSERT_EQ(png.samples[(h - 1) * w * cell + i], png.samples[i]) << kind << " column " << i;
      }
    }
  }
}

// The same bytes, every file, and the same console text from one save thread and from four (whose
// files that need no climate are made while the climate is worked out): plain and wrapped, shaded,
// with rivers; and two maps, the first one's files saved while the second one is made.
TEST_F(ClimateBinaryTest, SameBytesOnAnyThreadCount) {
  static const struct {
    std::vector<std::string> arguments;
    size_t files;
  } cases[] = {
      {{"/sectionsize=32", "/width=5", "/height=3", "/rivers", "/shade", "/raw", "/nowrap"}, 8},
      {{"/sectionsize=32", "/width=5", "/height=3", "/rivers", "/shade", "/hwrap"}, 7},
      {{"/sectionsize=128", "/width=4", "/height=4", "/multiple=2"}, 12},
  };
  for (const auto& c : cases) {
    const std::string label = c.arguments.back();
    std::map<std::string, std::string> first;
    std::string console;
    for (const char* threads : {"/threads=1", "/threads=4"}) {
      folder_.Reset();
      std::vector<std::string> arguments = {"/seed=21", "/climate",  "/biomes",
                                            "/splat",   "/wind=135", threads};
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      const Result r = Run(arguments);
      ASSERT_EQ(r.status, 0) << label << "\n" << r.err;
      if (first.empty()) {
        first = Snapshot();
        console = r.out;
        EXPECT_EQ(first.size(), c.files) << label;
      } else {
        EXPECT_TRUE(Snapshot() == first) << label;
        EXPECT_EQ(r.out, console) << label;
      }
    }
  }
}

// Refusals name the reason, with status 2 and nothing written.
TEST_F(ClimateBinaryTest, Refusals) {
  static const struct {
    std::vector<std::string> arguments;
    std::string rejected;
    std::string reason;
  } cases[] = {
      {{"/latitude=91:0"}, "/latitude=91:0", "/latitude must be A:B with A and B from -90 to 90"},
      {{"/wind=400"}, "/wind=400", "/wind must be a number from 0 to 360"},
      {{"/climate", "/tilesize=16"},
       "/tilesize=16",
       "/climate, /biomes and /splat need the whole map: the wind carries the moisture across it"},
      {{"/tilesize=16", "/splat"},
       "/tilesize=16",
       "/climate, /biomes and /splat need the whole map: the wind carries the moisture across it"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"/seed=1", "/sectionsize=16"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    folder_.Reset();
    const Result r = Run(arguments);
    EXPECT_EQ(r.status, 2) << c.rejected;
    EXPECT_EQ(r.out, "Invalid argument: " + c.rejected + "\n");
    EXPECT_EQ(r.err, "zelvo: " + c.reason + "\nzelvo: see 'zelvo --help' for the options\n");
    EXPECT_TRUE(Files().empty()) << c.rejected;
  }
}

}  // namespace
}  // namespace zelvo
