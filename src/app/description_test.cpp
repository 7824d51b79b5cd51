/*
 * Checks the text that names maps and starts their file names. FormatFixed2 is tested on its own
 * against exact binary ties, tiny and huge values, signed zero, infinities and NaN.
 * FormatDescription and DescribeRivers are tested one optional part at a time, and DescribeMap and
 * DescribeRun with whole option sets and seed ranges. Each test runs a table of cases in a loop,
 * and the row's seed or value is streamed into the failure message so the failing row can be
 * found.
 */
#include "app/description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zelvo {
namespace {

TEST(FormatFixed2Test, RoundsTheExactValueHalfAwayFromZero) {
  static const struct {
    double value;
    // Float rows such as 0.55f are widened to double first, so the exact value
    // 0.550000011920928955078125 is what gets rounded, and it still gives "0.55".
    const char* text;
  } cases[] = {
      {0.55f, "0.55"},
      {0.125, "0.13"},  // an exact half: away from zero, where printf gives 0.12
      {-0.125, "-0.13"},
      {0.375, "0.38"},
      {0.005, "0.01"},  // 0.005 as a double lies just above the half
      {0.015, "0.01"},  // and 0.015 just below it
      {2.675, "2.67"},
      {0.3f, "0.30"},
      {0.001f, "0.00"},
      {-0.001f, "-0.00"},
      {-0.0, "-0.00"},
      {0.0, "0.00"},
      {0.995, "0.99"},
      {0.9951, "1.00"},
      {99.995, "100.00"},  // 99.9950000000000045...
      {1e-300, "0.00"},
      {4.9e-324, "0.00"},
      {123456789.0, "123456789.00"},
      {std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.00"},
      {-std::numeric_limits<float>::max(), "-340282346638528859811704183484516925440.00"},
      {9007199254740993.0, "9007199254740992.00"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const auto& c : cases) {
    // A failure otherwise shows only the two strings; the streamed value says which input produced
    // them.
    EXPECT_EQ(FormatFixed2(c.value), c.text) << c.value;
  }
}

TEST(FormatDescriptionTest, Cases) {
  static const struct {
    int32_t seed;
    float roughness;
    // A water level of -0.0f compares equal to 0.0f and is left out. 0.001f is not zero, so it is
    // kept and shows as "0.00".
    float waterLevel;
    const wchar_t* text;
    // With default member initializers, rows can leave out erosion and island; those rows then
    // check that 0 and false add no " Eroded" or " Island".
    float erosion = 0.0f;
    bool island = false;
  } cases[] = {
      {37, 0.55f, 0.0f, L"Seed=37 Roughness=0.55"},
      {-5, 0.125f, 0.0f, L"Seed=-5 Roughness=0.13"},
      {1, 0.55f, 0.3f, L"Seed=1 Roughness=0.55 Waterlevel=0.30"},
      {1, 0.55f, -0.25f, L"Seed=1 Roughness=0.55 Waterlevel=-0.25"},
      {1, 0.55f, -0.0f, L"Seed=1 Roughness=0.55"},
      {1, 0.55f, 0.001f, L"Seed=1 Roughness=0.55 Waterlevel=0.00"},
      {INT32_MIN, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
       L"Seed=-2147483648 Roughness=-inf Waterlevel=inf"},
      {37, 0.55f, 0.0f, L"Seed=37 Roughness=0.55 Eroded=0.50", 0.5f},
      {37, 0.55f, 0.0f, L"Seed=37 Roughness=0.55 Island", 0.0f, true},
      {2, 0.6f, 0.1f, L"Seed=2 Roughness=0.60 Waterlevel=0.10 Eroded=1.25 Island", 1.25f, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDescription(c.seed, c.roughness, c.waterLevel, c.erosion, c.island), c.text)
        << c.seed;
  }
}

TEST(FormatDescriptionTest, Rivers) {
  static const struct {
    bool enabled;
    // These rows expect 300 to equal kDefaultRiverArea, written as a bare " Rivers". Any other
    // enabled area is spelled out.
    int32_t area;
    const wchar_t* text;
  } cases[] = {
      {false, 300, L""},
      {false, 50, L""},
      {true, 300, L" Rivers"},
      {true, 1, L" Rivers=1"},
      {true, 999999999, L" Rivers=999999999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeRivers(c.enabled, c.area), c.text) << c.enabled << " " << c.area;
  }
}

// A map's and a run's descriptions say every option that changes the maps: a sheet of eroded
// islands with rivers must not replace the sheet of the same plain seeds.
TEST(DescribeMapTest, MapsAndRunsFromTheirOptions) {
  // Every default is kept, so only the seed and roughness appear in the text.
  RunOptions plain;
  RunOptions everything;
  everything.roughness = 0.7f;
  everything.waterLevel = -0.25f;
  everything.erosionStrength = 0.5f;
  everything.island = true;
  everything.uplift = true;
  everything.riversEnabled = true;
  everything.riverArea = 500;
  static const struct {
    const RunOptions* options;
    const wchar_t* map;
    const wchar_t* run;
  } cases[] = {
      {&plain, L"Seed=7 Roughness=0.55", L"Seeds 7-106 Roughness=0.55"},
      {&everything, L"Seed=7 Roughness=0.70 Waterlevel=-0.25 Eroded=0.50 Island Uplift Rivers=500",
       L"Seeds 7-106 Roughness=0.70 Waterlevel=-0.25 Eroded=0.50 Island Uplift Rivers=500"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescribeMap(*c.options, 7), c.map);
    // DescribeRun keeps DescribeMap's text from its first space on, so "Seed=7" becomes "Seeds
    // 7-106" and the rest is unchanged.
    EXPECT_EQ(DescribeRun(*c.options, 7, 106), c.run);
  }
  // The seeds of a run, negative ones and ones that wrap past the largest seed included.
  static const struct {
    int32_t first, last;
    const wchar_t* run;
  } seeds[] = {
      {-1, 3, L"Seeds -1-3 Roughness=0.55"},
      {-5, -3, L"Seeds -5 to -3 Roughness=0.55"},
      {2147483647, -2147483647, L"Seeds 2147483647 to -2147483647 Roughness=0.55"},
      {-2147483647 - 1, 0, L"Seeds -2147483648-0 Roughness=0.55"},
  };
  // Only the last seed's sign picks the join. A last seed of -3 gives " to ", while a first seed
  // of -2147483648 with a last of 0 still gives "-".
  for (const auto& c : seeds) EXPECT_EQ(DescribeRun(plain, c.first, c.last), c.run);
}

}  // namespace
}  // namespace zelvo
