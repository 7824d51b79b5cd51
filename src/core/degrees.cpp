#include "core/degrees.h"

#include <cmath>
#include <initializer_list>

namespace zelvo {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

void SinCosDegrees(double degrees, double* sine, double* cosine) {
  // The angle is the nearest multiple of 90 degrees, quadrant q, plus r within [-45, 45], whose
  // sine and cosine come from their Taylor series to the terms in r^17 and r^18 (the next terms
  // are below 1e-19), each evaluated by Horner's rule.
  const double q = std::floor(degrees / 90.0 + 0.5);
  const double r = (degrees - 90.0 * q) * (kPi / 180.0);
  const double r2 = r * r;
  double s = 1.0;
  for (const double d : {272.0, 210.0, 156.0, 110.0, 72.0, 42.0, 20.0, 6.0}) s = 1.0 - r2 / d * s;
  s = r * s;
  double c = 1.0;
  for (const double d : {306.0, 240.0, 182.0, 132.0, 90.0, 56.0, 30.0, 12.0, 2.0}) {
    c = 1.0 - r2 / d * c;
  }
  const long quadrant = static_cast<long>(std::fmod(q, 4.0) + 4.0) % 4;
  const double sines[4] = {s, c, -s, -c};
  const double cosines[4] = {c, -s, -c, s};
  *sine = sines[quadrant];
  *cosine = cosines[quadrant];
}

}  // namespace zelvo
