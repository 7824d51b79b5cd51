#include "render/hillshade.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/degrees.h"
#include "core/row_bands.h"

namespace zelvo {

namespace {

// How a row of the window is completed beyond the left and right edges.
enum class Pad { kExtrapolate, kRepeat, kWrap };

// A row of the window: the map's row with every height below 0, or NaN, raised to 0, at indices
// 1 to width, and the columns beyond the edges at 0 and width + 1.
void RaisedRow(const HeightGrid& grid, uint32_t y, float* row) {
  const float* heights = grid.Data() + size_t{y} * grid.Width();
  for (uint32_t x = 0; x < grid.Width(); ++x) row[x + 1] = heights[x] > 0.0f ? heights[x] : 0.0f;
}

// The row beyond an edge row `edge` whose neighbour inside is `next`: 2 x edge - next, in float
// as the heights are.
void ExtrapolatedRow(const float* edge, const float* next, uint32_t width, float* row) {
  for (uint32_t x = 1; x <= width; ++x) row[x] = static_cast<float>(2.0 * edge[x] - next[x]);
}

void PadRow(float* row, uint32_t width, Pad pad) {
  switch (pad) {
    case Pad::kExtrapolate:
      row[0] = static_cast<float>(2.0 * row[1] - row[2]);
      row[width + 1] = static_cast<float>(2.0 * row[width] - row[width - 1]);
      break;
    case Pad::kRepeat:
      row[0] = row[1];
      row[width + 1] = row[width];
      break;
    case Pad::kWrap:
      // Columns 0 and width - 1 are the same points: the neighbours are columns width - 2 and 1.
      row[0] = row[1 + AxisBack(0, 1, width, true)];
      row[width + 1] = row[1 + AxisOn(width - 1, 1, width, true)];
      break;
  }
}

// The constants of the light, worked out once.
struct LightTerms {
  double z;
  double sinAltitude;     // sin 45
  double sinAltitude254;  // 254 sin 45
  double cosAzCosAlt254;  // 254 cos(azimuth) cos 45
  double sinAzCosAlt254;  // 254 sin(azimuth) cos 45
  double cosAltitude;
  double sinAz[4], cosAz[4];  // the four lights, 225, 270, 315 and 360 degrees
};

LightTerms TermsOf(const HillshadeLight& light) {
  LightTerms t;
  t.z = light.zFactor;
  SinCosDegrees(45.0, &t.sinAltitude, &t.cosAltitude);
  double sinAz, cosAz;
  SinCosDegrees(light.azimuth, &sinAz, &cosAz);
  t.sinAltitude254 = 254.0 * t.sinAltitude;
  t.cosAzCosAlt254 = 254.0 * (cosAz * t.cosAltitude);
  t.sinAzCosAlt254 = 254.0 * (sinAz * t.cosAltitude);
  for (int i = 0; i < 4; ++i) SinCosDegrees(225.0 + 45.0 * i, &t.sinAz[i], &t.cosAz[i]);
  return t;
}

// The grey level of a value from 1 to 255, rounded to nearest; anything else, NaN included (from
// infinite heights), is clamped.
uint8_t Level(double value) {
  value = value >= 1.0 ? value : 1.0;
  value = value <= 255.0 ? value : 255.0;
  return static_cast<uint8_t>(static_cast<int>(value + 0.5));
}

// The levels of a row's values: a loop of its own, so that the compiler does several at a time.
void LevelRow(const double* values, uint32_t width, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x) out[x] = Level(values[x]);
}

// One row of the hillshade's values, before rounding, from the three padded rows of its window. x
// is the west-east and y the south-north component of the gradient times the z-factor; every sum
// and product is taken in double in the order written, so the result is the same wherever it is
// computed. The loop has no branches and stores doubles only, so that the compiler works on
// several points at once (see CMakeLists.txt).
template <bool kMultidirectional>
[[gnu::always_inline]] inline void ShadeRow(const float* north, const float* middle,
                                            const float* south, uint32_t width,
                                            const LightTerms& terms, double* out) {
  const LightTerms t = terms;  // a copy: the stores cannot change it
  for (uint32_t i = 0; i < width; ++i) {
    const double a0 = north[i], a1 = north[i + 1], a2 = north[i + 2];
    const double a3 = middle[i], a5 = middle[i + 2];
    const double a6 = south[i], a7 = south[i + 1], a8 = south[i + 2];
    const double x = t.z * (((a0 + a3 + a3 + a6) - (a2 + a5 + a5 + a8)) * 0.125);
    const double y = t.z * (((a0 + a1 + a1 + a2) - (a6 + a7 + a7 + a8)) * 0.125);
    const double xx = x * x;
    const double yy = y * y;
    const double slope = std::sqrt(1.0 + (xx + yy));
    double value;
    if constexpr (!kMultidirectional) {
      const double cang254 =
          (t.sinAltitude254 - (y * t.cosAzCosAlt254 - x * t.sinAzCosAlt254)) / slope;
      // 1 where the point faces away from the light (or lies in its own shadow).
      value = 1.0 + (cang254 > 0.0 ? cang254 : 0.0);
    } else {
      // Mark's weights: each light counts by the square of the sine of the angle between its
      // direction and the aspect.
      const double sum = xx + yy;
      const double w225 = 0.5 * sum - x * y;
      const double weights[4] = {w225, xx, sum - w225, yy};
      double lit = 0.0;
      for (int k = 0; k < 4; ++k) {
        double v = t.sinAltitude - (y * t.cosAz[k] - x * t.sinAz[k]) * t.cosAltitude;
        v = v > 0.0 ? v : 0.0;
        lit = lit + weights[k] * v;
      }
      // A flat point has no aspect to weigh the lights by: it is lit as by any one of them.
      const double shaded = 1.0 + 127.0 * ((lit / sum) / slope);
      value = sum == 0.0 ? 1.0 + t.sinAltitude254 : shaded;
    }
    out[i] = value;
  }
}

// On x86-64 the rows are also compiled for AVX2, taken where the processor has it: four doubles
// at a time rather than two. Each operation rounds as before (AVX2 brings no fused multiply-add),
// so the levels are the same bits either way. Not under ThreadSanitizer, whose instrumented
// code cannot run in the resolver that picks a version while the program is still being loaded.
#if defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__)
#define ZELVO_WIDER_VECTORS [[gnu::target_clones("avx2", "default")]]
#else
#define ZELVO_WIDER_VECTORS
#endif

ZELVO_WIDER_VECTORS
void ShadeRowOneLight(const float* north, const float* middle, const float* south, uint32_t width,
                      const LightTerms& terms, double* out) {
  ShadeRow<false>(north, middle, south, width, terms, out);
}

ZELVO_WIDER_VECTORS
void ShadeRowFourLights(const float* north, const float* middle, const float* south, uint32_t width,
                        const LightTerms& terms, double* out) {
  ShadeRow<true>(north, middle, south, width, terms, out);
}

constexpr PictureText kHillshadeText{"Shading", "Compressing...",
                                     "not enough memory for the hillshade"};

}  // namespace

void ComputeHillshade(const HeightGrid& grid, const HillshadeLight& light, Raster<uint8_t>& shade,
                      Progress& progress, unsigned threads) {
  const uint32_t width = grid.Width();
  const uint32_t height = grid.Height();
  const LightTerms terms = TermsOf(light);
  progress.Begin(kHillshadeText.title);
  // Each band reads the heights and writes only its own rows of levels.
  ForRowBands(height, threads, 64, [&](uint32_t first, uint32_t end) {
    // The padded rows of the window, north, middle and south of the row being shaded. Each row
    // of the map is raised once for the band and kept in one of four slots while windows use
    // it; a new row takes the slot used longest ago. The rows beyond a top or bottom edge that
    // does not wrap are worked out in rows of their own.
    const size_t stride = size_t{width} + 2;
    std::vector<float> rows(6 * stride);
    int64_t held[4] = {-1, -1, -1, -1};
    uint64_t lastUse[4] = {};
    uint64_t clock = 0;
    const auto raisedRow = [&](uint32_t r) {
      size_t slot = 0;
      for (size_t i = 0; i < 4; ++i) {
        if (held[i] == r) {
          lastUse[i] = ++clock;
          return rows.data() + i * stride;
        }
        if (lastUse[i] < lastUse[slot]) slot = i;
      }
      float* row = rows.data() + slot * stride;
      RaisedRow(grid, r, row);
      held[slot] = r;
      lastUse[slot] = ++clock;
      return row;
    };
    std::vector<double> values(width);  // a row's values before they are rounded to levels
    for (uint32_t y = first; y < end; ++y) {
      const bool top = y == 0;
      const bool bottom = y == height - 1;
      float* const middle = raisedRow(y);
      const bool wrapRows = light.edges.verticalWrap;
      const uint32_t northRow = AxisBack(y, 1, height, wrapRows);
      const uint32_t southRow = AxisOn(y, 1, height, wrapRows);
      float* const north =
          northRow != WrappedGrid::kNone ? raisedRow(northRow) : rows.data() + 4 * stride;
      float* const south =
          southRow != WrappedGrid::kNone ? raisedRow(southRow) : rows.data() + 5 * stride;
      if (northRow == WrappedGrid::kNone) ExtrapolatedRow(middle, south, width, north);
      if (southRow == WrappedGrid::kNone) ExtrapolatedRow(middle, north, width, south);
      // In a first or last row that has no row beyond it, the column beyond repeats the edge.
      const Pad pad = light.edges.horizontalWrap     ? Pad::kWrap
                      : (top || bottom) && !wrapRows ? Pad::kRepeat
                                                     : Pad::kExtrapolate;
      for (float* row : {north, middle, south}) PadRow(row, width, pad);
      // A point whose window is all at sea level (the sea, raised) is flat, 1 + 254 sin 45 with
      // either light: only the columns from two before the first height above 0 to the last one
      // are worked out.
      const uint32_t padded = width + 2;
      const auto raised = [&](uint32_t p) {
        return north[p] != 0.0f || middle[p] != 0.0f || south[p] != 0.0f;
      };
      uint32_t lowest = 0, highest = padded;
      while (lowest < padded && !raised(lowest)) ++lowest;
      while (highest > lowest && !raised(highest - 1)) --highest;
      const uint32_t from = lowest >= 2 ? std::min(lowest - 2, width) : 0;
      const uint32_t to = std::min(highest, width);
      std::fill(values.begin(), values.end(), 1.0 + terms.sinAltitude254);
      if (from < to) {
        if (light.multidirectional) {
          ShadeRowFourLights(north + from, middle + from, south + from, to - from, terms,
                             values.data() + from);
        } else {
          ShadeRowOneLight(north + from, middle + from, south + from, to - from, terms,
                           values.data() + from);
        }
      }
      LevelRow(values.data(), width, shade.Data() + size_t{y} * shade.Width());
    }
  });
  // The rows are told once all are done: progress is reported from this thread only.
  for (uint32_t y = 0; y < height; ++y) progress.Unit();
  progress.End();
}

std::unique_ptr<RasterPicture<uint8_t>> NewHillshadePicture(uint32_t width, uint32_t height,
                                                            std::string* error) {
  return NewRasterPicture<uint8_t>(width, height, FileFormat::kPng, kHillshadeText.noMemory, error);
}

void FillHillshadePicture(const Raster<uint8_t>& shade, RasterPicture<uint8_t>& picture,
                          Progress& progress) {
  std::copy(shade.Data(), shade.Data() + shade.Count(), picture.Pixels().Data());
  progress.Note(kHillshadeText.after);
}

}  // namespace zelvo
