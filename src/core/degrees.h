// Angles in degrees: their sine and cosine by the program's own reduction and polynomials, the
// same bits on every machine, where the C library's sin and cos may differ in the last bit. For
// the light of the hillshade and for the latitudes and winds of the climate.
#ifndef ZELVO_CORE_DEGREES_H_
#define ZELVO_CORE_DEGREES_H_

namespace zelvo {

// The sine and cosine of an angle in degrees: exact at the multiples of 90, within a unit in the
// last place elsewhere.
void SinCosDegrees(double degrees, double* sine, double* cosine);

}  // namespace zelvo

#endif  // ZELVO_CORE_DEGREES_H_
