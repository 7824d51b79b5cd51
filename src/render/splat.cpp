#include "render/splat.h"

#include "core/row_bands.h"
#include "terrain/climate.h"

namespace zelvo {

namespace {

// 0 at `from`, 1 at `full`, linear between and held beyond; `full` may lie below `from`.
double Ramp(double value, double from, double full) {
  const double t = (value - from) / (full - from);
  return t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;  // NaN: 0
}

// The running total of 255 x shares, rounded to the nearest whole, half up.
int Rounded255(double share) { return static_cast<int>(255.0 * share + 0.5); }

}  // namespace

SplatWeights WeightsOf(double rock, double snow, double sand) {
  // Cumulative rounding: the running totals of the shares in the order rock, snow, sand are each
  // rounded and the weights are their differences, so that each is within one of 255 x its share
  // and with grass the sum is exactly 255. The totals never fall, and are held at 255.
  int upToRock = Rounded255(rock);
  int upToSnow = Rounded255(rock + snow);
  int upToSand = Rounded255((rock + snow) + sand);
  upToRock = upToRock < 255 ? upToRock : 255;
  upToSnow = upToSnow < 255 ? upToSnow : 255;
  upToSand = upToSand < 255 ? upToSand : 255;
  upToSnow = upToSnow > upToRock ? upToSnow : upToRock;
  upToSand = upToSand > upToSnow ? upToSand : upToSnow;
  return {static_cast<uint8_t>(upToRock), static_cast<uint8_t>(255 - upToSand),
          static_cast<uint8_t>(upToSand - upToSnow), static_cast<uint8_t>(upToSnow - upToRock)};
}

namespace {

// What a point's temperature and moisture make of its layers: how cold it is for snow, 0 to 1, and
// how much of a desert it is, 0 to 1.
struct ClimateFactors {
  double cold, desert;
};

ClimateFactors FactorsOf(double celsius, double wetness) {
  return {Ramp(celsius, kSnowFrom, kSnowFull),
          Ramp(wetness, kDesertFrom, kDesertFull) * Ramp(celsius, 3.0, 8.0)};
}

SplatShares SharesFrom(float height, Shore shore, ClimateFactors factors, float slope,
                       float snowLine) {
  if (height < 0.0f) return {0.0, 0.0, 1.0};
  const double h = height >= 0.0f ? height : 0.0;  // NaN: sea level
  SplatShares shares;
  shares.rock = Ramp(slope, kRockFrom, kRockFull);
  shares.snow = 0.0;
  if (h >= snowLine) {
    shares.snow = factors.cold * Ramp(h, snowLine, snowLine + kSnowRise) * (1.0 - shares.rock);
  }
  const double beach = Ramp(h, 2.0 * kBeachHeight, kBeachHeight);
  const double bank = shore == Shore::kBed ? kBedSand : shore == Shore::kBank ? kBankSand : 0.0;
  double sand = beach > bank ? beach : bank;
  sand = sand > factors.desert ? sand : factors.desert;
  shares.sand = sand * ((1.0 - shares.rock) - shares.snow);
  return shares;
}

}  // namespace

SplatShares SharesOf(float height, Shore shore, double celsius, double wetness, float slope,
                     float snowLine) {
  return SharesFrom(height, shore, FactorsOf(celsius, wetness), slope, snowLine);
}

void ComputeSplat(const LandCover& cover, Raster<SplatWeights>& splat, unsigned threads) {
  // The factors of each pair of levels, as SharesOf works them out: the cold and warmth by the
  // temperature level, the dryness by the moisture level.
  double cold[256], warm[256], dry[256];
  for (int level = 0; level < 256; ++level) {
    const double celsius = CelsiusOfLevel(static_cast<uint8_t>(level));
    cold[level] = Ramp(celsius, kSnowFrom, kSnowFull);
    warm[level] = Ramp(celsius, 3.0, 8.0);
    dry[level] = Ramp(level / 255.0, kDesertFrom, kDesertFull);
  }
  const HeightGrid& heights = *cover.heights;
  const uint32_t width = heights.Width();
  ForRowBands(heights.Height(), threads, 64, [&](uint32_t first, uint32_t end) {
    for (uint32_t y = first; y < end; ++y) {
      const size_t row = size_t{y} * width;
      const float* h = heights.Data() + row;
      const uint8_t* t = cover.temperature->Data() + row;
      const uint8_t* m = cover.moisture->Data() + row;
      const float* slope = cover.slope->Data() + row;
      const uint8_t* water = cover.water != nullptr ? cover.water->Data() + row : nullptr;
      const uint8_t* near = cover.nearWater != nullptr ? cover.nearWater->Data() + row : nullptr;
      SplatWeights* out = splat.Data() + row;
      for (uint32_t x = 0; x < width; ++x) {
        const Shore shore = water != nullptr && water[x] != 0 ? Shore::kBed
                            : near != nullptr && near[x] != 0 ? Shore::kBank
                                                              : Shore::kDry;
        const ClimateFactors factors{cold[t[x]], dry[m[x]] * warm[t[x]]};
        const SplatShares s = SharesFrom(h[x], shore, factors, slope[x], cover.snowLine);
        out[x] = WeightsOf(s.rock, s.snow, s.sand);
      }
    }
  });
}

}  // namespace zelvo
