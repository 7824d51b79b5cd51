// The climate of a finished map: each point's mean temperature, from its latitude and its height,
// and its moisture, from the sea air the wind carries over the land and rains out as the ground
// lifts it, so that the lee of a range lies in a rain shadow. Both come as 8-bit levels, 0 cold or
// dry to 255 hot or wet, the same bits on every machine.
#ifndef ZELVO_TERRAIN_CLIMATE_H_
#define ZELVO_TERRAIN_CLIMATE_H_

#include <cstdint>

#include "core/progress.h"
#include "core/raster.h"
#include "core/wrapped_grid.h"

namespace zelvo {

// Where the map lies and where its wind comes from. The defaults put it in the temperate band of
// the northern hemisphere, 60 degrees north at the top edge to 30 at the bottom, under westerlies:
// the band of most of the world's settled land, in which every temperature zone from tundra on the
// peaks to warm lowland shows on one default map.
struct ClimateSettings {
  double topLatitude = 60;     // degrees, -90 (south pole) to 90 (north pole)
  double bottomLatitude = 30;  // degrees; on a map that wraps vertically, the middle row's
  double windFrom = 270;       // degrees clockwise from north the wind blows from: 270 westerly
  uint32_t sectionSize = 256;  // grid steps a section: the map's horizontal scale, >= 1
  GridEdges edges{};           // the edges across which the map wraps
};

// The scales. A height of 1 is kMetresPerHeight above sea level; a section is 30 km across (ten
// height units, the scale the hillshade's default z-factor of sectionsize / 10 takes).
inline constexpr double kMetresPerHeight = 3000;
inline constexpr double kLapseRate = 6.5;  // degrees C lost a km of height
// A temperature level is 0 at kColdestLevelCelsius and below, 255 at kHottestLevelCelsius and
// above, linear between: 4.25 levels a degree, 0 degrees C at 127.5.
inline constexpr double kColdestLevelCelsius = -30;
inline constexpr double kHottestLevelCelsius = 30;

// The mean temperature at sea level at a latitude in degrees: -29 + 56 cos(latitude), which
// roughly follows the zonal means of Earth's surface air (27 at the equator, 19.5 at 30 degrees,
// -1 at 60, -29 at the poles).
double SeaLevelCelsius(double latitude);
// The temperature level of a temperature, and the temperature a level stands for.
uint8_t TemperatureLevel(double celsius);
double CelsiusOfLevel(uint8_t level);

// The latitude of row y of a map of `height` rows: topLatitude at row 0, bottomLatitude at the
// last row, linear between; on a map that wraps vertically, bottomLatitude at the middle row and
// topLatitude again at the last, so that the copied row has the first row's climate.
double LatitudeOfRow(const ClimateSettings& settings, uint32_t y, uint32_t height);

// Fills `temperature` and `moisture` with the levels of every point of `grid`, whose heights are
// below 0 under the sea; `water`, when given, marks rivers and lakes (any level but 0), whose
// points are wet (255) and whose banks, within NearWaterRadius points, are wetter by
// kBankMoisture levels. Reports the step "Computing the climate" with a unit per eighth of the
// work. The result does not depend on the machine or on anything but its arguments; on a map that
// wraps, the copied column or row equals the first. Returns false, with the levels unspecified,
// when working memory cannot be had.
//
// Temperature: SeaLevelCelsius of the row's latitude, less kLapseRate a km of height above sea
// level (the sea counts at its surface). Moisture: air enters saturated across the upwind edges
// (or, on a map that wraps along the wind, comes round it three times, the last kept) and is
// carried line by line along the wind. Over the sea it takes up moisture towards saturation; over
// land it condenses a part of its moisture at every step, more where the ground lifts it above the
// level it has already crossed (the orographic rain), and the condensed water falls a little
// downwind. A land point's moisture is the rain that falls there, r / (r + r0) with r in the units
// of the rain of saturated air over flat land, r0; a sea point's, the humidity of the air over it.
// The lines are the map's columns when the wind blows more east or west than north or south, else
// its rows, swept on this thread in the wind's order; the air at a point comes from the point of
// the line upwind where the wind comes from, interpolated between two, and spreads a quarter to
// each side a step. Every step is worked out in float in a fixed order.
// REQUIRES: temperature, moisture and a water mask have the grid's size and storage; the settings'
// latitudes and wind finite, their section size at least 1.
bool ComputeClimate(const HeightGrid& grid, const ClimateSettings& settings,
                    const Raster<uint8_t>* water, Raster<uint8_t>& temperature,
                    Raster<uint8_t>& moisture, Progress& progress);

// How much wetter the banks of rivers and lakes are, in moisture levels.
inline constexpr uint8_t kBankMoisture = 48;

// The width of the banks of rivers and lakes, in points: a 64th of a section, at least 1.
uint32_t NearWaterRadius(uint32_t sectionSize);

// Marks in `near` (1, else 0) each point within `radius` points of a point that `water` marks
// (any level but 0), counting steps on the map's ring across wrapped edges, the water included;
// the copied column or row equals the first. Returns false, with `near` unspecified, when working
// memory cannot be had. REQUIRES: water and near of one size, with storage.
bool MarkNearWater(const Raster<uint8_t>& water, uint32_t radius, GridEdges edges,
                   Raster<uint8_t>& near);

// The highest finite height of the grid's land (0 and above); 0 when it has none.
float HighestLand(const HeightGrid& grid);

}  // namespace zelvo

#endif  // ZELVO_TERRAIN_CLIMATE_H_
