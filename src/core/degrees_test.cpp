#include "core/degrees.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelvo {
namespace {

// The sine and cosine are the program's own, exact where the angle allows it and within
// a unit in the last place elsewhere.
TEST(SinCosDegreesTest, Table) {
  const double half = std::sqrt(0.5);
  static const struct {
    double degrees, sine, cosine;
  } cases[] = {
      {0, 0, 1},
      {90, 1, 0},
      {180, 0, -1},
      {270, -1, 0},
      {360, 0, 1},
      {45, half, half},
      {315, -half, half},
      {225, -half, -half},
      {30, 0.5, std::sqrt(0.75)},
      {100, 0.984807753012208, -0.17364817766693033},
      {-90, -1, 0},
      {33.5, 0.5519369853120581, 0.8338858220671682},
  };
  for (const auto& c : cases) {
    double sine, cosine;
    SinCosDegrees(c.degrees, &sine, &cosine);
    EXPECT_NEAR(sine, c.sine, 4e-16) << c.degrees;
    EXPECT_NEAR(cosine, c.cosine, 4e-16) << c.degrees;
    if (std::fmod(c.degrees, 90.0) == 0) {
      EXPECT_EQ(sine, c.sine) << c.degrees;
      EXPECT_EQ(cosine, c.cosine) << c.degrees;
    }
  }
}

}  // namespace
}  // namespace zelvo
