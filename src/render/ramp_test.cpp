#include "render/ramp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <random>
#include <vector>

#include "testing/temp_folder.h"

namespace zelvo {
namespace {

std::string Show(const RampEntry& e) {
  return std::to_string(e.elevation) + (e.percent ? "%" : "") + " " + std::to_string(e.red) + " " +
         std::to_string(e.green) + " " + std::to_string(e.blue);
}

TEST(ParseRampTest, AcceptedFiles) {
  static const struct {
    const char* text;
    std::vector<RampEntry> entries;
  } cases[] = {
      {"0 10 20 30\n1 40 50 60\n", {{0, false, 10, 20, 30}, {1, false, 40, 50, 60}}},
      {"-0.5,0,0,128\n0.25\t1\t2\t3", {{-0.5, false, 0, 0, 128}, {0.25, false, 1, 2, 3}}},
      {"# a comment\n\n  # indented comment\n  +1e-1 , 7 8 9 255\n",
       {{0.1, false, 7, 8, 9}}},  // alpha read and ignored
      {"0% 0 0 0\r\n50% 255 255 255\r\n100.0% 1 1 1\r\n",
       {{0, true, 0, 0, 0}, {50, true, 255, 255, 255}, {100, true, 1, 1, 1}}},
      {"1 1 1 1\n-1 2 2 2\n.5 3 3 3\n",
       {{1, false, 1, 1, 1}, {-1, false, 2, 2, 2}, {0.5, false, 3, 3, 3}}},  // any order
      // Old Mac line ends, mixed line ends, and a byte order mark before the first entry.
      {"0 1 2 3\r1 4 5 6\r", {{0, false, 1, 2, 3}, {1, false, 4, 5, 6}}},
      {"0 1 2 3\r\r\n1 4 5 6\n\r2 7 8 9",
       {{0, false, 1, 2, 3}, {1, false, 4, 5, 6}, {2, false, 7, 8, 9}}},
      {"\xEF\xBB\xBF"
       "0 1 2 3\n",
       {{0, false, 1, 2, 3}}},
  };
  for (const auto& c : cases) {
    RampFile ramp;
    std::string error;
    ASSERT_TRUE(ParseRamp(c.text, &ramp, &error)) << c.text << ": " << error;
    ASSERT_EQ(ramp.entries.size(), c.entries.size()) << c.text;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(Show(ramp.entries[i]), Show(c.entries[i])) << c.text;
    }
    EXPECT_FALSE(ramp.hasNoData) << c.text;
  }
  RampFile ramp;
  std::string error;
  ASSERT_TRUE(ParseRamp("nv 9 8 7 0\n0 1 1 1\n", &ramp, &error)) << error;
  EXPECT_TRUE(ramp.hasNoData);
  EXPECT_EQ(Show(ramp.noData), Show({0, false, 9, 8, 7}));
  EXPECT_EQ(ramp.entries.size(), 1u);
}

TEST(ParseRampTest, MalformedFiles) {
  using namespace std::literals;
  static const struct {
    std::string_view text;
    const char* error;
  } cases[] = {
      {"", "the file is empty"},
      {"# only a comment\n\n", "the file has no entries"},
      // Lines counted at every kind of line end; the byte order mark is not part of the text shown.
      {"0 1 2 3\r0 1 2\r",
       "line 2: expected \"elevation red green blue\" (and an optional alpha), found 3 fields"},
      {"0 1 2 3\r\n\r\n0 1 2",
       "line 3: expected \"elevation red green blue\" (and an optional alpha), found 3 fields"},
      {"\xEF\xBB\xBF"
       "x 1 2 3\n",
       "line 1: the elevation \"x\" is not a number or a percentage"},
      {"0 1 2 3\n0 1 2 3\0\n"sv, "line 2: a NUL byte: a ramp file is text"},
      {"nv 0 0 0\n", "the file has no entries"},
      {"0 1 2\n",
       "line 1: expected \"elevation red green blue\" (and an optional alpha), found 3 "
       "fields"},
      {"0 1 1 1\n\n1 2 3 4 5 6\n",
       "line 3: expected \"elevation red green blue\" (and an "
       "optional alpha), found 6 fields"},
      {"0 1 1 1\nhigh 1 2 3\n", "line 2: the elevation \"high\" is not a number or a percentage"},
      {"inf 1 2 3", "line 1: the elevation \"inf\" is not a number or a percentage"},
      {"nan 1 2 3", "line 1: the elevation \"nan\" is not a number or a percentage"},
      {"0x10 1 2 3", "line 1: the elevation \"0x10\" is not a number or a percentage"},
      {"1e999 1 2 3", "line 1: the elevation \"1e999\" is not a number or a percentage"},
      {"--1 1 2 3", "line 1: the elevation \"--1\" is not a number or a percentage"},
      {"5%% 1 2 3", "line 1: the elevation \"5%%\" is not a number with %"},
      {"% 1 2 3", "line 1: the elevation \"%\" is not a number with %"},
      {"101% 1 2 3", "line 1: the percentage \"101%\" is outside 0% to 100%"},
      {"-1% 1 2 3", "line 1: the percentage \"-1%\" is outside 0% to 100%"},
      {"0 256 0 0", "line 1: the red value \"256\" is not a whole number from 0 to 255"},
      {"0 0 -1 0", "line 1: the green value \"-1\" is not a whole number from 0 to 255"},
      {"0 0 0 1.5", "line 1: the blue value \"1.5\" is not a whole number from 0 to 255"},
      {"0 0 0 0 x", "line 1: the alpha value \"x\" is not a whole number from 0 to 255"},
      {"0 white",
       "line 1: expected \"elevation red green blue\" (and an optional alpha), found 2 "
       "fields"},
  };
  for (const auto& c : cases) {
    RampFile ramp;
    ramp.entries.push_back({});
    std::string error;
    EXPECT_FALSE(ParseRamp(c.text, &ramp, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(ramp.entries.size(), 1u) << "left as it was: " << c.text;
  }
}

// Files are read whole; what cannot be read, or is too large to be a ramp, is refused with the
// reason, and a built-in name is the built-in ramp in any letter case.
TEST(ReadRampTest, FilesAndBuiltInNames) {
  testing::TempFolder folder;
  const std::string good = (folder.Path() / "good.txt").string();
  std::ofstream(good) << "0 1 2 3\n";
  const std::string bad = (folder.Path() / "bad.txt").string();
  std::ofstream(bad) << "0 1 2 3\n0.5 1 2\n";
  const std::string big = (folder.Path() / "big.txt").string();
  std::ofstream(big) << std::string((1 << 20) + 1, '\n');
  // Exactly the limit, its one entry in the last bytes.
  const std::string largest = (folder.Path() / "largest.txt").string();
  std::ofstream(largest) << std::string((1 << 20) - 8, '\n') << "0 1 2 3\n";
  const std::string missing = (folder.Path() / "missing.txt").string();
  const std::string dir = folder.Path().string();
  static const auto wide = [](const std::string& s) { return std::wstring(s.begin(), s.end()); };
  const struct {
    std::wstring name;
    std::string error;  // empty: read
  } cases[] = {
      {wide(good), ""},
      {L"atlas", ""},
      {L"Desert", ""},
      {L"PAPER", ""},
      {wide(bad), "the ramp file \"" + bad + "\", line 2: expected \"elevation red green blue\" " +
                      "(and an optional alpha), found 3 fields"},
      {wide(missing), "cannot read the ramp file \"" + missing + "\": No such file or directory"},
      {wide(dir), "cannot read the ramp file \"" + dir + "\": Is a directory"},
      {wide(big), "the ramp file \"" + big + "\" is larger than 1 MiB"},
      {wide(largest), ""},
      {L"", "cannot read the ramp file \"\": No such file or directory"},
      {L"/dev/null", "the ramp file \"/dev/null\" is not a regular file"},
  };
  for (const auto& c : cases) {
    RampFile ramp;
    std::string error;
    EXPECT_EQ(ReadRamp(c.name, &ramp, &error), c.error.empty()) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// A FIFO that no program writes to is refused at once, not waited on for ever. Should the read
// block, the test opens the FIFO's other end itself, so that it fails rather than hangs.
TEST(ReadRampTest, FifoWithoutWriterIsRefusedAtOnce) {
  testing::TempFolder folder;
  const std::string fifo = (folder.Path() / "ramp.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  std::future<std::string> read = std::async(std::launch::async, [&fifo] {
    RampFile ramp;
    std::string error;
    ReadRamp(std::wstring(fifo.begin(), fifo.end()), &ramp, &error);
    return error;
  });
  if (read.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
    const int unblock = ::open(fifo.c_str(), O_RDWR);
    ADD_FAILURE() << "reading a FIFO without a writer blocked";
    read.wait();
    ::close(unblock);
  }
  EXPECT_EQ(read.get(), "the ramp file \"" + fifo + "\" is not a regular file");
}

// Every built-in ramp reads, spans the sea and the land, and has a blue sea and a land that is
// not.
TEST(ReadRampTest, BuiltInRampsCoverSeaAndLand) {
  ASSERT_GE(BuiltInRampNames().size(), 2u);
  HeightGrid grid(1, 1);
  grid.Data()[0] = 0;
  for (const std::string_view name : BuiltInRampNames()) {
    RampFile ramp;
    std::string error;
    ASSERT_TRUE(ReadRamp(std::wstring(name.begin(), name.end()), &ramp, &error)) << error;
    const MapRamp colours(ramp, grid);
    EXPECT_LE(ramp.entries.front().elevation, -1) << name;
    EXPECT_GE(ramp.entries.back().elevation, 1) << name;
    const Colour sea = colours.At(-0.001f), land = colours.At(0.0f);
    EXPECT_GT(sea.blue, sea.red) << name;
    EXPECT_GT(land.green, land.blue) << name;
  }
}

TEST(MapRampTest, Colours) {
  // Out of order, with a step at 0 (the later entry holds from 0 up) and percentages of the map's
  // heights from -1 to 1 (NaN left out): 50% is 0, 100% is 1.
  RampFile ramp;
  std::string error;
  ASSERT_TRUE(
      ParseRamp("100% 255 255 255\n"
                "-0.5 0 0 100\n"
                "0 0 0 200\n"
                "0 100 150 0\n"
                "50% 120 160 20\n"
                "0.5 200 100 50\n",
                &ramp, &error))
      << error;
  HeightGrid grid(2, 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float heights[] = {-1.0f, nan, 1.0f, 0.3f};
  for (int i = 0; i < 4; ++i) grid.Data()[i] = heights[i];
  const MapRamp colours(ramp, grid);
  static const struct {
    float height;
    int red, green, blue;
  } cases[] = {
      {-1.0f, 0, 0, 100},                           // below the first entry: its colour
      {-0.5f, 0, 0, 100},     {-0.25f, 0, 0, 150},  // half way
      {-0.1f, 0, 0, 180},                           // 0.8 of the way: 180
      {0.0f, 120, 160, 20},                         // the last entry at 0 (50%)
      {0.25f, 160, 130, 35},                        // half way from 50% to 0.5
      {0.05f, 128, 154, 23},                        // 0.1 of the way: 128, 154, 23
      {0.75f, 228, 178, 153},                       // 227.5, 177.5, 152.5: rounded up
      {1.0f, 255, 255, 255},  {2.0f, 255, 255, 255},
      {nan, 255, 255, 255},  // no "nv": the highest entry
  };
  for (const auto& c : cases) {
    const Colour colour = colours.At(c.height);
    EXPECT_EQ(colour.red, c.red) << c.height;
    EXPECT_EQ(colour.green, c.green) << c.height;
    EXPECT_EQ(colour.blue, c.blue) << c.height;
  }
  ASSERT_TRUE(ParseRamp("nv 1 2 3\n0 0 0 0\n", &ramp, &error));
  const Colour noData = MapRamp(ramp, grid).At(nan);
  EXPECT_EQ(noData.red + 10 * noData.green + 100 * noData.blue, 321);
}

// The colour of a height by a plain search of the sorted entries, for ramps without percentages:
// what the lookup's table of buckets must agree with everywhere.
Colour ReferenceColour(const RampFile& ramp, float height) {
  std::vector<RampEntry> entries = ramp.entries;
  std::stable_sort(entries.begin(), entries.end(), [](const RampEntry& a, const RampEntry& b) {
    return a.elevation < b.elevation;
  });
  const auto colour = [](const RampEntry& e) { return Colour{e.blue, e.green, e.red}; };
  if (std::isnan(height) || height >= entries.back().elevation) return colour(entries.back());
  if (height < entries.front().elevation) return colour(entries.front());
  size_t i = 0;
  while (entries[i + 1].elevation <= height) ++i;
  const RampEntry& a = entries[i];
  const RampEntry& b = entries[i + 1];
  const double t = (height - a.elevation) / (b.elevation - a.elevation);
  const auto blend = [t](uint8_t from, uint8_t to) {
    return static_cast<uint8_t>(
        static_cast<int>(from + t * (static_cast<double>(to) - from) + 0.5));
  };
  return Colour{blend(a.blue, b.blue), blend(a.green, b.green), blend(a.red, b.red)};
}

// Heights at and a float step either side of every elevation and of every bucket's edge, and
// many between, each get the colour a plain search of the entries gives them, one by one and a
// grid at a time: close, repeated and unordered entries included.
TEST(MapRampTest, EveryHeightAsAPlainSearchColoursIt) {
  static const char* const texts[] = {
      "-1 0 0 0\n1 255 255 255\n",
      "0.5 200 100 50\n-0.5 0 0 100\n0 0 0 200\n0 100 150 0\n1e-7 7 8 9\n2e-7 250 1 3\n",
      "-0.2 0 0 128\n0 32 180 160\n0 180 180 0\n0.05 240 220 0\n0.05 32 128 0\n"
      "0.5 32 220 0\n0.5 64 64 64\n0.8 200 200 200\n0.8 240 240 240\n1 255 255 255\n",
      "-3 1 2 3\n-2.9990234375 4 5 6\n7.25 200 201 202\n",
  };
  for (const char* text : texts) {
    RampFile ramp;
    std::string error;
    ASSERT_TRUE(ParseRamp(text, &ramp, &error)) << error;
    double lowest = ramp.entries[0].elevation, highest = lowest;
    for (const RampEntry& e : ramp.entries) {
      lowest = std::min(lowest, e.elevation);
      highest = std::max(highest, e.elevation);
    }
    std::vector<float> heights = {std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
    const auto around = [&heights](double h) {
      const float f = static_cast<float>(h);
      for (const float g : {std::nextafter(f, -INFINITY), f, std::nextafter(f, INFINITY)}) {
        heights.push_back(g);
      }
    };
    for (const RampEntry& e : ramp.entries) around(e.elevation);
    for (int b = 0; b <= 1024; ++b) around(lowest + b * (highest - lowest) / 1024);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(lowest - 0.1, highest + 0.1);
    for (int i = 0; i < 20000; ++i) heights.push_back(static_cast<float>(any(random)));

    HeightGrid grid(static_cast<uint32_t>(heights.size()), 1);
    std::copy(heights.begin(), heights.end(), grid.Data());
    const MapRamp colours(ramp, grid);
    Raster<Colour> pixels(grid.Width(), 1);
    colours.ColouriseRows(grid, pixels, 0, 1);
    int wrong = 0;
    for (size_t i = 0; i < heights.size() && wrong < 5; ++i) {
      const Colour expected = ReferenceColour(ramp, heights[i]);
      for (const Colour got : {colours.At(heights[i]), pixels.Data()[i]}) {
        if (got.red != expected.red || got.green != expected.green || got.blue != expected.blue) {
          ADD_FAILURE() << "height " << heights[i] << " in the ramp\n" << text;
          ++wrong;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelvo
