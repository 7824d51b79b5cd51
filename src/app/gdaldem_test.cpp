// The hillshade and the colour ramps against GDAL's gdaldem, the reference tool for both, where it
// is installed (Debian's gdal-bin; tools/setup.sh --test installs it): the share of pixels within
// one level of gdaldem's, for each combination of the light's options and for ramps of heights
// and of percentages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "render/built_in_ramps.h"
#include "testing/png_reader.h"
#include "testing/run_binary.h"
#include "testing/tiff_reader.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// The fixture runs gdaldem inside the test's own folder and reads back its raw output. folder_,
// Bytes and Run come from testing::BinaryTest.
class GdaldemTest : public testing::BinaryTest {
 protected:
  // Every test of this fixture is skipped, rather than failed, when no gdaldem program is found.
  void SetUp() override {
    if (!testing::ProgramInstalled("gdaldem")) {
      GTEST_SKIP() << "gdaldem is not installed (Debian's gdal-bin, which tools/setup.sh --test "
                      "installs): the comparison with it is skipped";
    }
  }

  // Runs gdaldem in the test's folder; true when it succeeded.
  bool Gdaldem(const std::string& arguments) {
    // The arguments are spliced into a shell command as they stand, so callers must quote any file
    // name that holds spaces. -q and the redirection send all of gdaldem's messages to
    // gdaldem.log, which is printed when the command fails.
    const std::string command =
        "cd '" + folder_.Path().string() + "' && gdaldem " + arguments + " -q >gdaldem.log 2>&1";
    const bool ok = std::system(command.c_str()) == 0;
    if (!ok) ADD_FAILURE() << command << ": " << Bytes("gdaldem.log");
    return ok;
  }

  // The bytes of a raw file gdaldem wrote.
  std::vector<uint8_t> Raw(const std::string& name) {
    // Copying into uint8_t makes each value compare as 0 to 255, not as a possibly signed char.
    const std::string bytes = Bytes(name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
};

// The share is computed in double, so 999 of 1000 gives "99.9000 %" rather than an integer
// quotient of 0.
std::string Percent(size_t part, size_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f %%", 100.0 * part / whole);
  return text;
}

// gdaldem takes the heights as a raw float file with a header that places it north-up with unit
// steps (EHdr), with the sea raised to 0 as the hillshade has it and, across an edge that wraps,
// the neighbour on the other side written out as an extra column or row.
void WriteRaisedHeights(const testing::DecodedTiff& heights, bool wrapColumns, bool wrapRows,
                        const fs::path& name) {
  const uint32_t w = heights.width, h = heights.height;
  // Each wrapping axis gets one extra cell at each end, so a width of 5 becomes 7.
  const uint32_t pw = w + (wrapColumns ? 2 : 0), ph = h + (wrapRows ? 2 : 0);
  std::vector<float> values;
  for (uint32_t y = 0; y < ph; ++y) {
    for (uint32_t x = 0; x < pw; ++x) {
      // With wrapping on, padded column 0 takes source column w-2, the last padded column takes
      // column 1, and the rest shift by one. For w = 5, x = 0 maps to 3, x = 1 to 5 map to 0 to 4,
      // and x = 6 maps to 1. This needs w of at least 2.
      const uint32_t sx = !wrapColumns ? x : x == 0 ? w - 2 : x == pw - 1 ? 1 : x - 1;
      const uint32_t sy = !wrapRows ? y : y == 0 ? h - 2 : y == ph - 1 ? 1 : y - 1;
      const float v = heights.At(sx, sy);
      // Heights at or below 0 are written as 0, which is the sea raised to 0.
      values.push_back(v > 0 ? v : 0.0f);
    }
  }
  // The floats are written in native byte order. The header's byteorder names that same order, so
  // gdaldem reads them correctly.
  std::ofstream(name.string() + ".flt", std::ios::binary)
      .write(reinterpret_cast<const char*>(values.data()),
             static_cast<std::streamsize>(values.size() * sizeof(float)));
  // yllcorner -ph with cellsize 1 places the grid from -ph up to 0, north-up, one unit per cell.
  std::ofstream(name.string() + ".hdr")
      << "ncols " << pw << "\nnrows " << ph << "\nxllcorner 0\nyllcorner -" << ph
      << "\ncellsize 1\nbyteorder "
      << (std::endian::native == std::endian::little ? "LSBFIRST" : "MSBFIRST") << "\n";
}

TEST_F(GdaldemTest, HillshadeWithinOneLevel) {
  // Each case pairs zelvo's options with the gdaldem arguments that should match them. The default
  // case is compared against -z 6.4. The wrap flags tell WriteRaisedHeights and the comparison
  // which axes are padded.
  static const struct {
    const char* options;  // zelvo's, after /seed=37 /sectionsize=64
    const char* gdaldem;  // gdaldem hillshade's
    bool wrapColumns, wrapRows;
  } cases[] = {
      {"", "-z 6.4", false, false},
      {"/zfactor=2", "-z 2", false, false},
      {"/zfactor=40", "-z 40", false, false},
      {"/azimuth=100", "-z 6.4 -az 100", false, false},
      {"/zfactor=15 /azimuth=33.5", "-z 15 -az 33.5", false, false},
      {"/multidirectional", "-z 6.4 -multidirectional", false, false},
      {"/multidirectional /zfactor=30", "-z 30 -multidirectional", false, false},
      {"/waterlevel=0.3 /nosea", "-z 6.4", false, false},
      {"/wrap /nosea", "-z 6.4", true, true},
      {"/hwrap /azimuth=200", "-z 6.4 -az 200", true, false},
      {"/vwrap /hsea /multidirectional", "-z 6.4 -multidirectional", false, true},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty folder, so no file from an earlier case is read.
    folder_.Reset();
    std::vector<std::string> arguments{"/seed=37", "/sectionsize=64", "/heightmap", "/float",
                                       "/hillshade"};
    std::istringstream more(c.options);
    for (std::string word; more >> word;) arguments.push_back(word);
    // This rebuilds the names of the output files. Only the waterlevel case adds "
    // Waterlevel=0.30".
    const std::string description =
        std::string("Seed=37 Roughness=0.55") +
        (std::string(c.options).find("waterlevel") != std::string::npos ? " Waterlevel=0.30" : "");
    ASSERT_EQ(Run(arguments).status, 0) << c.options;
    const testing::DecodedTiff heights =
        testing::ReadFloatTiff((folder_.Path() / (description + " Heights.tif")).string());
    const testing::DecodedPng ours =
        testing::ReadPng((folder_.Path() / (description + " Hillshade.png")).string());
    ASSERT_TRUE(heights.ok && ours.ok) << c.options;
    WriteRaisedHeights(heights, c.wrapColumns, c.wrapRows, folder_.Path() / "raised");
    // -compute_edges makes gdaldem shade the border pixels too. On a wrapping axis the padding
    // gives those pixels their real neighbours.
    ASSERT_TRUE(Gdaldem(std::string("hillshade -compute_edges ") + c.gdaldem +
                        " -of EHdr raised.flt shade.bil"));
    const std::vector<uint8_t> theirs = Raw("shade.bil");
    const uint32_t pw = ours.width + (c.wrapColumns ? 2 : 0);
    const uint32_t ox = c.wrapColumns ? 1 : 0, oy = c.wrapRows ? 1 : 0;
    // gdaldem's output has the padded size: for a 129 x 129 map with both axes wrapped, that is
    // 131 x 131 = 17161 bytes.
    ASSERT_EQ(theirs.size(), size_t{pw} * (ours.height + 2 * oy)) << c.options;
    size_t exact = 0, within = 0;
    for (uint32_t y = 0; y < ours.height; ++y) {
      for (uint32_t x = 0; x < ours.width; ++x) {
        // Only the red channel of zelvo's picture is compared with gdaldem's single band. ox and
        // oy skip the padding cells, so those cells are never compared.
        const int difference = std::abs(int{ours.At(x, y).red} - theirs[x + ox + (y + oy) * pw]);
        exact += difference == 0;
        within += difference <= 1;
      }
    }
    const size_t count = size_t{ours.width} * ours.height;
    std::cout << "  hillshade " << (c.options[0] ? c.options : "(defaults)")
              << " / gdaldem hillshade -compute_edges " << c.gdaldem << ": within 1 level "
              << Percent(within, count) << ", equal " << Percent(exact, count) << "\n";
    // At least 99.9% of pixels must be within one level, with the threshold rounded down: 16641
    // pixels need 16624.
    EXPECT_GE(within, count * 999 / 1000) << c.options;
  }
}

TEST_F(GdaldemTest, RampWithinOneLevel) {
  static const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"atlas.txt", std::string(BuiltInRampTexts()[0].text)},
      {"percent.txt",
       "# percentages of the map's range, commas, an alpha\n"
       "0%,0,0,90\n40% 20 120 200 255\n50%\t240 230 140\n52% 40 140 40\n80% 120 100 80\n"
       "100% 255 255 255\n"},
      {"steps.txt", "-0.3 0 0 80\n0 30 160 220\n0 200 200 120\n0.4 30 130 30\n1 250 250 250\n"},
  };
  ASSERT_EQ(BuiltInRampTexts()[0].name, "atlas");
  for (const auto& c : cases) {
    folder_.Reset();
    std::ofstream(folder_.Path() / c.name) << c.text;
    const std::string ramp = std::string("/ramp=") + c.name;
    // /float writes the Heights.tif file that gdaldem color-relief reads directly.
    ASSERT_EQ(Run({"/seed=37", "/sectionsize=64", "/colour", "/float", ramp}).status, 0);
    const testing::DecodedPng ours =
        testing::ReadPng((folder_.Path() / "Seed=37 Roughness=0.55 Render.png").string());
    ASSERT_TRUE(ours.ok);
    ASSERT_TRUE(Gdaldem("color-relief -of EHdr 'Seed=37 Roughness=0.55 Heights.tif' " +
                        std::string(c.name) + " relief.bil"));
    // Three bands, interleaved by line: a row of red, a row of green, a row of blue.
    const std::vector<uint8_t> theirs = Raw("relief.bil");
    ASSERT_EQ(theirs.size(), size_t{3} * ours.width * ours.height) << c.name;
    size_t exact = 0, within = 0;
    for (uint32_t y = 0; y < ours.height; ++y) {
      for (uint32_t x = 0; x < ours.width; ++x) {
        const testing::Rgb pixel = ours.At(x, y);
        // Each image row takes 3 x width bytes, with the red, green and blue rows one after
        // another. For width 4, y = 1, x = 2, green is at 12 + 4 + 2 = 18.
        const size_t row = size_t{3} * ours.width * y;
        // A pixel counts as within one level only if its worst channel is.
        int worst = 0;
        for (const auto& [channel, band] :
             {std::pair{int{pixel.red}, 0}, std::pair{int{pixel.green}, 1},
              std::pair{int{pixel.blue}, 2}}) {
          worst = std::max(worst, std::abs(channel - theirs[row + band * ours.width + x]));
        }
        exact += worst == 0;
        within += worst <= 1;
      }
    }
    const size_t count = size_t{ours.width} * ours.height;
    std::cout << "  " << ramp << " / gdaldem color-relief " << c.name
              << ": every channel within 1 level " << Percent(within, count) << ", equal "
              << Percent(exact, count) << "\n";
    EXPECT_GE(within, count * 999 / 1000) << c.name;
  }
}

}  // namespace
}  // namespace zelvo
