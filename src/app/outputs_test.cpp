#include "app/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/description.h"
#include "app/run_images.h"
#include "core/memory.h"
#include "core/utf8.h"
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
    const std::vector<const OutputKind*> wanted = WantedOutputs(options, true);
    EXPECT_NE(std::find(wanted.begin(), wanted.end(), &kind), wanted.end()) << name;
    const std::vector<const OutputKind*> withoutPngs = WantedOutputs(options, false);
    EXPECT_EQ(std::find(withoutPngs.begin(), withoutPngs.end(), &kind) != withoutPngs.end(),
              !kind.png)
        << name;

    // A run writes exactly the wanted files, each a step of its own after the terrain's.
    folder.Reset();
    std::filesystem::current_path(folder.Path());
    RecordingProgress progress;
    ASSERT_EQ(RunImages(options, progress), kExitSuccess) << name;
    std::set<std::string> expected;
    const std::wstring rivers = DescribeRivers(options.riversEnabled, options.riverArea);
    const std::wstring description = FormatDescription(5, 0.55f, 0.0f) + rivers;
    const std::wstring runDescription = FormatRunDescription(5, 5, 0.55f, 0.0f) + rivers;
    for (const OutputKind* k : wanted) {
      expected.insert(
          EncodeUtf8(OutputFileName(*k, k->begin != nullptr ? runDescription : description)));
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
      const MapData map{grid, options, nullptr, &hillshade};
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
  EXPECT_EQ(WantedOutputs(options, true), defaults);
}

}  // namespace
}  // namespace zelvo
