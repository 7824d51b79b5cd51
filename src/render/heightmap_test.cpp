#include "render/heightmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zelvo {
namespace {

TEST(GreyLevelTest, Table) {
  const float inf = std::numeric_limits<float>::infinity();
  static const struct {
    float height, floor;
    int grey;
  } cases[] = {
      {-1.0f, 0.0f, 0},         {0.0f, 0.0f, 0},
      {0.25f, 0.0f, 63},        {0.5f, 0.0f, 127},
      {0.75f, 0.0f, 191},       {0.999f, 0.0f, 254},
      {1.0f, 0.0f, 255},        {7.0f, 0.0f, 255},
      {1.0f / 255.0f, 0.0f, 1}, {std::nextafter(1.0f, 0.0f), 0.0f, 254},
      {inf, 0.0f, 255},         {-inf, 0.0f, 0},
      {std::nanf(""), 0.0f, 0}, {0.75f, 0.5f, 127},
      {0.5f, 0.5f, 0},          {0.2f, 0.5f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GreyLevel(c.height, c.floor), c.grey) << c.height << " over floor " << c.floor;
  }
}

TEST(Level16Test, Table) {
  const float inf = std::numeric_limits<float>::infinity();
  static const struct {
    float height;
    int level;
  } cases[] = {
      {-0.5f, 0},
      {-0.0f, 0},
      {0.0f, 0},
      {1.0f / 65535.0f, 0},  // the float is a hair below 1/65535: truncated to 0
      {2.0f / 65535.0f, 1},
      {0.5f, 32767},
      {std::nextafter(1.0f, 0.0f), 65534},
      {1.0f, 65535},
      {1.5f, 65535},
      {inf, 65535},
      {-inf, 0},
      {std::nanf(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Level16(c.height), c.level) << c.height;
  }
}

}  // namespace
}  // namespace zelvo
