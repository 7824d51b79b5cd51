// End-to-end tests of the options that choose what a run shows and where its files go: the
// contact sheet, /out=, /quiet, /strict and the clock's seed, through the real binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/sheet.h"
#include "testing/png_reader.h"
#include "testing/run_binary.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

using testing::DecodedPng;
using testing::Result;
using testing::Rgb;
using testing::Tiny;

class RunChoicesTest : public testing::BinaryTest {
 protected:
  DecodedPng Png(const std::string& name) {
    return testing::ReadPng((folder_.Path() / name).string());
  }
};

std::string Show(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += a + " ";
  return text;
}

Rgb RgbOf(Colour c) { return {c.red, c.green, c.blue}; }

// Five maps of 9 x 5 from seed -1 with their colour maps, then the sheet alone: every pixel of
// the sheet is a map's pixel from its own file, a dot of its seed's label, or the background;
// with a ramp, shading and water too, the maps look on the sheet as in their own files.
TEST_F(RunChoicesTest, SheetHoldsEveryMapPixelForPixel) {
  static const struct {
    std::vector<std::string> options;
    std::string infix;  // what the options add to the description
    std::string other;  // the suffix of a file of each map the options add, or empty
  } cases[] = {
      {{}, "", ""},
      {{"/shade", "/ramp=atlas", "/rivers=2", "/azimuth=100"}, " Rivers=2", " Rivers.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.options));
    folder_.Reset();
    std::vector<std::string> arguments = {"/seed=-1", "/multiple=5", "/sheet", "/colour"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Result both = Run(Tiny(arguments));
    ASSERT_EQ(both.status, 0) << both.err;
    const std::string rest = " Roughness=0.55" + c.infix;
    const std::string sheetName = "Seeds -1-3" + rest + " Sheet.png";
    std::set<std::string> names = {sheetName}, others;
    for (int seed = -1; seed <= 3; ++seed) {
      names.insert("Seed=" + std::to_string(seed) + rest + " Render.png");
      if (!c.other.empty()) others.insert("Seed=" + std::to_string(seed) + rest + c.other);
    }
    names.insert(others.begin(), others.end());
    EXPECT_EQ(Files(), names);
    const DecodedPng sheet = Png(sheetName);
    ASSERT_TRUE(sheet.ok);
    const SheetLayout layout = LayOutSheet(9, 5, 5, -1);
    ASSERT_EQ(sheet.width, layout.width);
    ASSERT_EQ(sheet.height, layout.height);

    std::vector<Rgb> expected(sheet.pixels.size(), RgbOf(kSheetBackground));
    for (uint32_t i = 0; i < 5; ++i) {
      const int32_t seed = -1 + static_cast<int32_t>(i);
      const DecodedPng map = Png("Seed=" + std::to_string(seed) + rest + " Render.png");
      ASSERT_EQ(map.width, 9u);
      ASSERT_EQ(map.height, 5u);
      const SheetPoint corner = MapCorner(layout, i);
      for (unsigned y = 0; y < map.height; ++y) {
        for (unsigned x = 0; x < map.width; ++x) {
          expected[(corner.x + x) + (corner.y + y) * sheet.width] = map.At(x, y);
        }
      }
      const SheetPoint label = LabelCorner(layout, i);
      ForEachTextPixel(std::to_string(seed), layout.scale, [&](uint32_t x, uint32_t y) {
        expected[(label.x + x) + (label.y + y) * sheet.width] = RgbOf(kSheetInk);
      });
    }
    size_t wrong = 0;
    for (size_t p = 0; p < expected.size(); ++p) {
      if (!(sheet.pixels[p] == expected[p]) && wrong++ < 5) {
        ADD_FAILURE() << "pixel " << p % sheet.width << "," << p / sheet.width;
      }
    }
    EXPECT_EQ(wrong, 0u);

    // Without /colour or /heightmap, the sheet alone, the same pixels: no map's own file, the
    // rivers mask neither.
    folder_.Reset();
    arguments.erase(arguments.begin() + 3);
    const Result alone = Run(Tiny(arguments));
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(Files(), std::set<std::string>{sheetName});
    EXPECT_EQ(Png(sheetName).pixels, sheet.pixels);
    if (c.other.empty()) {
      EXPECT_TRUE(alone.out.ends_with("\nCompressing...\n")) << alone.out;
    }
  }
}

TEST_F(RunChoicesTest, SheetTooLargeIsRefusedUpFront) {
  // 4,000,000 maps of 513 x 513: 2000 columns, wider than a PNG file can be.
  const Result r =
      Run({"/seed=1", "/multiple=4000000", "/width=1", "/height=1", "/sectionsize=512", "/sheet"});
  const SheetLayout layout = LayOutSheet(513, 513, 4'000'000, 1);
  EXPECT_EQ(r.err, "zelvo: a contact sheet of " + std::to_string(layout.width) + " x " +
                       std::to_string(layout.height) +
                       " pixels cannot be saved: a PNG file holds at most 1000000 pixels on a "
                       "side\n");
  EXPECT_EQ(r.out, "");  // no map made
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Files().empty());
}

TEST_F(RunChoicesTest, OutFolderTakesEveryFile) {
  ASSERT_EQ(Run(Tiny({"/seed=4", "/multiple=2"})).status, 0);
  const std::map<std::string, std::string> here = Snapshot();
  fs::create_directory(folder_.Path() / "old");
  for (const char* out : {"/out=new", "-OUT=new/", "/out=old", "/out=old/new"}) {
    const std::string folder = std::string(out).substr(5);
    const Result r = Run(Tiny({"/seed=4", "/multiple=2", out}));
    EXPECT_EQ(r.status, 0) << out << r.err;
    for (const auto& [name, bytes] : here) {
      EXPECT_EQ(folder_.Contents(folder + "/" + name), bytes) << out << " " << name;
    }
    EXPECT_EQ(folder_.Names(),
              (std::set<std::string>{
                  "old", "new", here.begin()->first, std::next(here.begin())->first,
                  std::next(here.begin(), 2)->first, std::next(here.begin(), 3)->first}))
        << out;
  }
}

TEST_F(RunChoicesTest, UnusableOutFolderIsARejectedArgument) {
  fs::create_directory(folder_.Path() / "maps");
  fs::create_directory_symlink("nowhere", folder_.Path() / "maps" / "dangling");
  Run({"/seed=1", "/width=1", "/height=1", "/sectionsize=1", "/colour", "/out=maps"});
  const std::string file = "maps/Seed=1 Roughness=0.55 Render.png";
  static const struct {
    const char* argument;
    const char* reason;
  } cases[] = {
      {"/out=missing/new",
       "/out must be a folder that exists or can be made: \"missing/new\": its "
       "parent folder does not exist"},
      {"/out=maps/Seed=1 Roughness=0.55 Render.png",
       "/out must be a folder that exists or can be made: \"maps/Seed=1 Roughness=0.55 "
       "Render.png\": it is not a folder"},
      {"/out=maps/dangling",
       "/out must be a folder that exists or can be made: \"maps/dangling\": it is a symbolic "
       "link to something that does not exist"},
      // Every right granted, yet no file can be made in it.
      {"/out=/proc",
       "/out must be a folder that exists or can be made: \"/proc\": files cannot be made in it: "
       "No such file or directory"},
      {"/out=", "/out must name a folder"},
  };
  const std::map<std::string, std::string> before = Snapshot();
  for (const auto& c : cases) {
    const Result r = Run(Tiny({"/seed=2", c.argument, "/seed=x"}));
    EXPECT_EQ(r.out, std::string("Invalid argument: ") + c.argument + "\n");
    EXPECT_EQ(r.err,
              std::string("zelvo: ") + c.reason + "\nzelvo: see 'zelvo --help' for the options\n");
    EXPECT_EQ(r.status, 2) << c.argument;
    EXPECT_EQ(Snapshot(), before) << c.argument;
    EXPECT_EQ(folder_.Names(), (std::set<std::string>{"maps"}));
  }
  EXPECT_TRUE(fs::is_regular_file(folder_.Path() / file));
}

TEST_F(RunChoicesTest, QuietShowsNoProgressButWarnings) {
  ASSERT_EQ(Run(Tiny({"/seed=1", "/multiple=2"})).status, 0);
  const std::map<std::string, std::string> loud = Snapshot();
  folder_.Reset();
  const Result quiet = Run(Tiny({"/seed=1x", "/multiple=2", "/QUIET"}));
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err,
            "zelvo: warning: \"/seed=1x\" is read as /seed=1: its value is not wholly a number\n");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(Snapshot(), loud);
  // An error still shows.
  fs::remove(folder_.Path() / "Seed=2 Roughness=0.55 Render.png");
  fs::create_directory(folder_.Path() / "Seed=2 Roughness=0.55 Render.png");
  const Result failed = Run(Tiny({"/seed=1", "/multiple=2", "/quiet"}));
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err,
            "zelvo: could not write \"Seed=2 Roughness=0.55 Render.png\": Is a directory\n");
  EXPECT_EQ(failed.status, 1);
}

// What would be a warning is a rejection: the argument, the reason, status 2, no file.
TEST_F(RunChoicesTest, StrictRejectsWhatWouldBeWarned) {
  static const struct {
    std::vector<std::string> arguments;
    std::string rejected;
    std::string reason;
  } cases[] = {
      {{"seed=101", "/multiple=100", "/strict"},
       "seed=101",
       "\"seed=101\" is not an option; did you mean /seed=101?"},
      {{"/strict", "seed=3"}, "seed=3", "\"seed=3\" is not an option; did you mean /seed=3?"},
      {{"-Strict", "maps"}, "maps", "\"maps\" is not an option: options begin with / or -"},
      {{"/seed=3x", "/width=0", "/strict"},
       "/seed=3x",
       "/seed must be a whole number from -2147483648 to 2147483647"},
      {{"/strict", "/roughness=0,6"}, "/roughness=0,6", "/roughness must be a number"},
      {{"/strict", "/waterlevel=."}, "/waterlevel=.", "/waterlevel must be a number"},
      {{"/strict", "/height=2x"},
       "/height=2x",
       "/height must be a whole number from 1 to 2147483647"},
      // Numbers beyond 32 bits, which without /strict are read as the nearest 32-bit one.
      {{"/strict", "/seed=99999999999"},
       "/seed=99999999999",
       "/seed must be a whole number from -2147483648 to 2147483647"},
      {{"/multiple=99999999999", "-STRICT"},
       "/multiple=99999999999",
       "/multiple must be a whole number from 1 to 2147483647"},
      {{"/strict", "/width=99999999999"},
       "/width=99999999999",
       "/width must be a whole number from 1 to 2147483647"},
      // A real beyond the float range would make a map of infinite heights: refused, /strict or
      // not.
      {{"/roughness=1e39"},
       "/roughness=1e39",
       "/roughness must be a number from -3.4028235e+38 to 3.4028235e+38"},
      {{"/waterlevel=-1e39"},
       "/waterlevel=-1e39",
       "/waterlevel must be a number from -3.4028235e+38 to 3.4028235e+38"},
  };
  for (const auto& c : cases) {
    const Result r = Run(Tiny(c.arguments));
    EXPECT_EQ(r.out, "Invalid argument: " + c.rejected + "\n") << Show(c.arguments);
    EXPECT_EQ(r.err, "zelvo: " + c.reason + "\nzelvo: see 'zelvo --help' for the options\n")
        << Show(c.arguments);
    EXPECT_EQ(r.status, 2) << Show(c.arguments);
  }
  EXPECT_TRUE(Files().empty());
  // Arguments read whole: the run is the one without /strict.
  ASSERT_EQ(Run(Tiny({"/seed=3", "/roughness=0.6"})).status, 0);
  const std::map<std::string, std::string> plain = Snapshot();
  folder_.Reset();
  const Result strict = Run(Tiny({"/strict", "/seed=3", "/roughness=0.6"}));
  EXPECT_EQ(strict.err, "");
  EXPECT_EQ(strict.status, 0);
  EXPECT_EQ(Snapshot(), plain);
}

TEST_F(RunChoicesTest, SeedFromTheClockIsTold) {
  const Result r = Run(Tiny({"/colour"}));
  ASSERT_EQ(r.status, 0);
  const std::string prefix = "zelvo: seed ";
  const std::string suffix = " (from the clock)\n";
  ASSERT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
  ASSERT_GE(r.err.size(), prefix.size() + suffix.size() + 1);
  ASSERT_EQ(r.err.substr(r.err.size() - suffix.size()), suffix) << r.err;
  const std::string seed =
      r.err.substr(prefix.size(), r.err.size() - prefix.size() - suffix.size());
  EXPECT_EQ(Files(), std::set<std::string>{"Seed=" + seed + " Roughness=0.55 Render.png"});
  // Told once for a batch; not at all when the seed is given.
  folder_.Reset();
  EXPECT_EQ(Run(Tiny({"/colour", "/multiple=3"})).err.find(prefix, 1), std::string::npos);
  EXPECT_EQ(Run(Tiny({"/colour", "/seed=0"})).err, "");
}

}  // namespace
}  // namespace zelvo
