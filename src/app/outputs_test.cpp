#include "app/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/description.h"
#include "app/run_images.h"
#include "core/memory.h"
#include "core/utf8.h"
#include "testing/png_reader.h"
#include "testing/recording_progress.h"
#include "testing/temp_folder.h"

namespace zelvo {
namespace {

RunOptions OptionsWith(std::wstring_view option) {
  const std::wstring argument(option);
  const wchar_t* argv[] = {L"zelvo",     L"/seed=5",        L"/width=2",
                           L"/height=1", L"/sectionsize=4", argument.c_str()};
  const ParseResult parsed = ParseArguments(6, argv);
  EXPECT_EQ(parsed.stop, ParseResult::Stop::kNone) << EncodeUtf8(argument);
  return parsed.options;
}

// Every row of the table is asked for by its option, listed in the help and written under its
// own name by a real run, and no two kinds share a name.
TEST(OutputsTest, EveryKindIsAskedForListedAndWrittenUnderItsName) {
  const std::vector<std::string> help = OutputHelpLines();
  ASSERT_EQ(help.size(), OutputKinds().size());
  std::set<std::wstring> suffixes;
  testing::TempFolder folder;
  const std::filesystem::path before = std::filesystem::current_path();
  for (size_t i = 0; i < OutputKinds().size(); ++i) {
    const OutputKind& kind = OutputKinds()[i];
    const std::string name = EncodeUtf8(std::wstring(kind.suffix));
    EXPECT_TRUE(suffixes.insert(std::wstring(kind.suffix)).second) << name;

    // The help's line names the file and, for a file not written by default, its option. A
    // file made once for the run is named after the run's seeds.
    const std::string pattern = kind.begin != nullptr ? "\"Seeds A-B <rest>" : "\"<description>";
    EXPECT_NE(help[i].find(pattern + name + "\""), std::string::npos) << help[i];
    EXPECT_NE(kind.make == nullptr, kind.begin == nullptr) << name;
    EXPECT_EQ(help[i].find(", with " + EncodeUtf8(std::wstring(kind.option))) != std::string::npos,
              !kind.byDefault)
        << help[i];

    const RunOptions options = OptionsWith(kind.option);
    const std::vector<const OutputKind*> wanted = WantedOutputs(options);
    EXPECT_NE(std::find(wanted.begin(), wanted.end(), &kind), wanted.end()) << name;
    EXPECT_EQ(OutputRefusal(kind, 9, 5), "") << name;  // any kind of file holds a small map

    // A run writes exactly the wanted files, each a step of its own after the terrain's.
    folder.Reset();
    std::filesystem::current_path(folder.Path());
    RecordingProgress progress;
    ASSERT_EQ(RunImages(options, progress), kExitSuccess) << name;
    std::set<std::string> expected;
    const std::wstring description = DescribeMap(options, 5);
    const std::wstring runDescription = DescribeRun(options, 5, 5);
    for (const OutputKind* k : wanted) {
      expected.insert(EncodeUtf8(
          OutputFileName(*k, options, k->begin != nullptr ? runDescription : description)));
    }
    EXPECT_EQ(folder.Names(), expected) << name;
    EXPECT_EQ(progress.text.rfind("Generating..\n", 0), 0u) << progress.text;
  }
  std::filesystem::current_path(before);
}

// Each kind of file for a 9 x 5 map, with one byte too few for its raster: no picture, the
// reason, nothing reported; with exactly the bytes of its raster, the picture.
TEST(OutputsTest, NoMemoryForTheRasterIsAReasonNotAStep) {
  static const struct {
    std::wstring_view kind;      // the row's option
    std::wstring_view argument;  // the option the map is made with
    uint64_t bytes;
    std::string_view error;
  } cases[] = {
      {L"/colour", L"/colour", 9 * 5 * 3, "not enough memory for the colour map"},
      {L"/heightmap", L"/heightmap", 9 * 5, "not enough memory for the heightmap"},
      {L"/heightmap", L"/bits=16", 9 * 5 * 2, "not enough memory for the heightmap"},
      {L"/raw", L"/raw", 9 * 5 * 2, "not enough memory for the RAW heightmap"},
      {L"/float", L"/float", 9 * 5 * 4, "not enough memory for the float heights"},
      {L"/exr", L"/exr", 9 * 5 * 4, "not enough memory for the EXR heights"},
      {L"/mesh", L"/mesh", 9 * 5 * 4, "not enough memory for the mesh"},  // the larger raster
      // The hillshade, worked out once for the map, and the picture of the file each need as
      // much; the shaded colour map needs more for its colours than for the hillshade.
      {L"/hillshade", L"/hillshade", 9 * 5, "not enough memory for the hillshade"},
      {L"/colour", L"/shade", 9 * 5 * 3, "not enough memory for the colour map"},
  };
  HeightGrid grid(9, 5);
  for (size_t i = 0; i < grid.Count(); ++i) grid.Data()[i] = 0.5f;
  for (const auto& c : cases) {
    const std::string name = EncodeUtf8(std::wstring(c.argument));
    const auto kind = std::find_if(OutputKinds().begin(), OutputKinds().end(),
                                   [&](const OutputKind& k) { return k.option == c.kind; });
    ASSERT_NE(kind, OutputKinds().end()) << name;
    const RunOptions options = OptionsWith(c.argument);
    for (const bool enough : {false, true}) {
      LazyHillshade hillshade(grid, options);
      const MapData map{grid, options, nullptr, &hillshade, MapLevels(grid, options)};
      RecordingProgress progress;
      std::string error;
      SetAllocationLimit(enough ? c.bytes : c.bytes - 1);
      const std::unique_ptr<Picture> picture = kind->make(map, progress, &error);
      SetAllocationLimit(UINT64_MAX);
      EXPECT_EQ(picture != nullptr, enough) << name << " with " << c.bytes - !enough << " bytes";
      EXPECT_EQ(error, enough ? "" : c.error) << name;
      EXPECT_EQ(progress.text.empty(), !enough) << name << ": " << progress.text;
    }
  }
}

TEST(OutputsTest, PlainRunWritesTheDefaultKinds) {
  const wchar_t* argv[] = {L"zelvo"};
  const RunOptions options = ParseArguments(1, argv).options;
  std::vector<const OutputKind*> defaults;
  for (const OutputKind& kind : OutputKinds()) {
    if (kind.byDefault) defaults.push_back(&kind);
  }
  EXPECT_EQ(WantedOutputs(options), defaults);
}

// The levels of every heightmap file over every kind of range, from a grid whose heights lie
// below, inside and above the ranges, with NaN and infinities. The expected levels were worked
// out by hand: each is trunc(top x clamp((h - A) / (B - A), 0, 1)), exact in binary fractions.
TEST(LevelsTest, EveryHeightmapFileOverEveryRange) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  // 4 x 3, asymmetric: a flipped or transposed file shows at once. Lowest finite -1, highest 3.
  const float heights[12] = {-1.0f, -0.5f, 0.0f, 0.25f, 0.5f, 1.0f,
                             2.5f,  3.0f,  nan,  inf,   -inf, 1.5f};
  HeightGrid grid(4, 3);
  std::copy(heights, heights + 12, grid.Data());

  using Levels = std::vector<unsigned>;
  const Levels default8{0, 0, 0, 63, 127, 255, 255, 255, 0, 255, 0, 255};
  const Levels default16{0, 0, 0, 16383, 32767, 65535, 65535, 65535, 0, 65535, 0, 65535};
  const Levels minus1to3_8{0, 31, 63, 79, 95, 127, 223, 255, 0, 255, 0, 159};
  const Levels minus1to3_16{0, 8191, 16383, 20479, 24575, 32767, 57343, 65535, 0, 65535, 0, 40959};
  const struct {
    std::wstring option;
    std::string line;  // the range line of a /levels=full run
    const Levels& eight;
    const Levels& sixteen;  // the 16-bit PNG and the RAW file
  } cases[] = {
      {L"/nowrap", "", default8, default16},  // no /levels: today's heightmap
      {L"/levels=0:1", "", default8, default16},
      {L"/levels=-1:3", "", minus1to3_8, minus1to3_16},
      {L"/levels=FULL", "Levels: /levels=-1:3", minus1to3_8, minus1to3_16},
      {L"/levels=0:2",
       "",
       {0, 0, 0, 31, 63, 127, 255, 255, 0, 255, 0, 191},
       {0, 0, 0, 8191, 16383, 32767, 65535, 65535, 0, 65535, 0, 49151}},
  };
  const auto kind = [](std::wstring_view suffix) {
    for (const OutputKind& k : OutputKinds()) {
      if (k.suffix == suffix) return &k;
    }
    return static_cast<const OutputKind*>(nullptr);
  };
  const OutputKind* png = kind(L" Heightmap.png");
  const OutputKind* raw = kind(L" Heightmap.raw");
  ASSERT_NE(png, nullptr);
  ASSERT_NE(raw, nullptr);

  testing::TempFolder folder;
  for (const auto& c : cases) {
    const std::string name = EncodeUtf8(c.option);
    for (const bool sixteen : {false, true}) {
      const wchar_t* argv[] = {L"zelvo", c.option.c_str(), sixteen ? L"/bits=16" : L"/bits=8"};
      const ParseResult parsed = ParseArguments(3, argv);
      ASSERT_EQ(parsed.stop, ParseResult::Stop::kNone) << name;
      const MapData map{grid, parsed.options, nullptr, nullptr, MapLevels(grid, parsed.options)};
      EXPECT_EQ(parsed.options.levelsFull ? LevelsLine(map.levels) : "", c.line) << name;

      std::string error;
      for (const OutputKind* k : {png, raw}) {
        if (k == raw && !sixteen) continue;  // the RAW file has 16-bit levels whatever /bits says
        const std::unique_ptr<Picture> picture = k->make(map, SilentProgress(), &error);
        ASSERT_NE(picture, nullptr) << error;
        const std::string file = "map" + EncodeUtf8(std::wstring(k->suffix));
        ASSERT_TRUE(picture->Save((folder / file).wstring(), 1, &error)) << error;
        const std::string bytes = folder.Contents(file);
        Levels got;
        if (k == raw) {
          ASSERT_EQ(bytes.size(), 24u) << name;
          for (size_t i = 0; i < 24; i += 2) {  // little-endian
            got.push_back(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
          }
        } else {
          const testing::DecodedPng decoded = testing::ReadPng((folder / file).string());
          ASSERT_TRUE(decoded.ok) << name;
          ASSERT_EQ(decoded.width, 4u);
          ASSERT_EQ(decoded.channels, 1u);
          ASSERT_EQ(decoded.bitDepth, sixteen ? 16u : 8u) << name;
          for (size_t i = 0; i < 12; ++i) {
            got.push_back(sixteen ? decoded.samples[2 * i] << 8 | decoded.samples[2 * i + 1]
                                  : decoded.samples[i]);
          }
        }
        EXPECT_EQ(got, sixteen ? c.sixteen : c.eight)
            << name << " " << file << " bits " << (sixteen ? 16 : 8);
      }
    }
  }
}

// The range of a /levels=full run reads back as the same doubles, so the option given the line's
// range makes the same levels; a range of one height (a flat map) or of none (no finite height).
TEST(LevelsTest, FullRangeAndItsLine) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<float> heights;
    std::string line;
  } cases[] = {
      {{-0.9993743896484375f, 0.1f, 1.0625f}, "Levels: /levels=-0.9993743896484375:1.0625"},
      {{0.1f, nan, -inf}, "Levels: /levels=0.10000000149011612:0.10000000149011612"},
      {{nan, inf, -inf}, "Levels: /levels=0:1"},
      {{1e-30f, 3e30f, inf}, "Levels: /levels=1.0000000031710769e-30:2.999999894026671e+30"},
  };
  for (const auto& c : cases) {
    HeightGrid grid(static_cast<uint32_t>(c.heights.size()), 1);
    std::copy(c.heights.begin(), c.heights.end(), grid.Data());
    const wchar_t* argv[] = {L"zelvo", L"/levels=full"};
    const LevelRange range = MapLevels(grid, ParseArguments(2, argv).options);
    const std::string line = LevelsLine(range);
    EXPECT_EQ(line, c.line);
    const std::wstring option(line.begin() + line.find('/'), line.end());
    const wchar_t* again[] = {L"zelvo", option.c_str()};
    const ParseResult parsed = ParseArguments(2, again);
    if (range.low == range.high) {
      // A flat map's range is no valid option; every one of its finite heights is level 0.
      EXPECT_EQ(parsed.stop, ParseResult::Stop::kRejected) << line;
      EXPECT_EQ(RangeLevel(c.heights[0], range, 65535), 0) << line;
      continue;
    }
    ASSERT_EQ(parsed.stop, ParseResult::Stop::kNone) << line;
    EXPECT_EQ(MapLevels(grid, parsed.options), range) << line;
  }
}

}  // namespace
}  // namespace zelvo
