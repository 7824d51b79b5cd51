// The description that names a map, "Seed=37 Roughness=0.55" and, when the water level is not
// zero, " Waterlevel=0.30", then " Eroded=0.50" for an eroded map, " Island" for one with the
// island's margin and " Rivers" for one with rivers: enough to make the same map again. File
// names start with it.
#ifndef ZELVO_APP_DESCRIPTION_H_
#define ZELVO_APP_DESCRIPTION_H_

#include <cstdint>
#include <string>

#include "app/run_options.h"

namespace zelvo {

// The value with exactly two decimals, rounded from its exact binary value with a half away from
// zero (0.125 gives "0.13"). A negative value keeps its sign ("-0.00"); infinities are "inf" and
// "-inf", NaN "nan"; a huge value is written with all its integer digits.
std::string FormatFixed2(double value);

// An erosion strength of 0 is left out, as is the island when `island` is off.
std::wstring FormatDescription(int32_t seed, float roughness, float waterLevel,
                               float erosionStrength = 0.0f, bool island = false);

// What a map with rivers adds to its description: " Rivers" from the default river area,
// " Rivers=500" from another; nothing without rivers.
std::wstring DescribeRivers(bool riversEnabled, int32_t riverArea);

// What a map with a climate (/climate, /biomes or /splat) adds to its description: " Latitude=A:B"
// when the latitudes are not the default 60:30, " Wind=D" when the wind is not from 270 degrees,
// each number in its shortest form that reads back the same ("Latitude=10:-10.5", "Wind=90");
// nothing else, so that runs of other winds or latitudes do not write over each other's files.
std::wstring DescribeClimate(const RunOptions& options);

// The description of the map that the options make from `seed`: FormatDescription's of the
// options' values, then DescribeRivers's and DescribeClimate's. Every front end names a map by
// it.
std::wstring DescribeMap(const RunOptions& options, int32_t seed);

// The description of a run's maps from seed `first` to `last`, which names a file made from all
// of them: "Seeds 1-100 Roughness=0.55", the rest as DescribeMap writes it.
std::wstring DescribeRun(const RunOptions& options, int32_t first, int32_t last);

}  // namespace zelvo

#endif  // ZELVO_APP_DESCRIPTION_H_
