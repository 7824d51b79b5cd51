#include "terrain/climate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/degrees.h"

namespace zelvo {

namespace {

constexpr std::string_view kClimateTitle = "Computing the climate";

// The moisture model, per section of distance along the wind and per height unit of lift.
constexpr double kFlatRain = 0.3;   // share of its moisture air condenses a section over land
constexpr double kLiftRain = 3.0;   // share it condenses a height unit it is lifted
constexpr double kSeaUptake = 2.0;  // share of its deficit air takes up a section over the sea
constexpr double kAirSink = 0.4;    // height units the lifted air sinks back a section
constexpr double kRainFall = 6.0;   // share of the condensed water that falls a section
// The air's spread across the wind, a share to each side a step: it mixes neighbouring lines so
// that the moisture has no streaks along the wind.
constexpr double kSpread = 0.25;

// The map's ring seen along the wind: line i is the i-th line across the wind, from upwind to
// downwind, point j of a line the j-th along the cross axis (rows or columns in their order).
struct WindFrame {
  bool alongColumns;  // lines are the map's columns (the wind mostly east or west)
  bool forward;       // the lines run in the map's order: the wind blows east or south
  uint32_t lines;     // the ring's columns (rows) along the wind
  uint32_t across;    // the ring's rows (columns) across it
  bool lineWrap;      // the air comes round the map along the wind
  bool acrossWrap;    // the cross axis wraps
  double drift;       // points along the cross axis the air moves a line, -1 to 1
  double step;        // the length of a step from line to line, in sections

  // The map's column (row) of line i.
  uint32_t Along(uint32_t i) const { return forward ? i : lines - 1 - i; }
};

WindFrame FrameOf(const HeightGrid& grid, const ClimateSettings& settings) {
  const WrappedGrid ring(grid.Width(), grid.Height(), settings.edges);
  const uint32_t columns = ring.Columns();
  const uint32_t rows = ring.Rows();
  // The direction the air moves to, east and south (rows run south) components.
  double sine, cosine;
  SinCosDegrees(settings.windFrom + 180.0, &sine, &cosine);
  const double east = sine;
  const double south = -cosine;
  WindFrame frame;
  frame.alongColumns = std::fabs(east) >= std::fabs(south);
  if (frame.alongColumns) {
    frame.forward = east > 0;
    frame.lines = columns;
    frame.across = rows;
    frame.lineWrap = ring.Edges().horizontalWrap;
    frame.acrossWrap = ring.Edges().verticalWrap;
    frame.drift = south / std::fabs(east);
  } else {
    frame.forward = south > 0;
    frame.lines = rows;
    frame.across = columns;
    frame.lineWrap = ring.Edges().verticalWrap;
    frame.acrossWrap = ring.Edges().horizontalWrap;
    frame.drift = east / std::fabs(south);
  }
  frame.step = std::sqrt(1.0 + frame.drift * frame.drift) / settings.sectionSize;
  return frame;
}

// The state of the air along one line, padded with kPad points on each side that repeat the
// line's ends, or the points across a wrapped edge, so that the upwind taps need no test.
constexpr uint32_t kPad = 3;
struct AirLine {
  std::vector<float> moisture;  // the air's humidity, 0 to 1 (saturated)
  std::vector<float> level;     // the highest ground it has been lifted over, sinking back
  std::vector<float> cloud;     // condensed water still to fall
  explicit AirLine(uint32_t across)
      : moisture(across + 2 * kPad), level(across + 2 * kPad), cloud(across + 2 * kPad) {}
};

void PadLine(std::vector<float>& values, uint32_t across, bool wrap) {
  float* v = values.data() + kPad;
  for (uint32_t p = 1; p <= kPad; ++p) {
    v[-static_cast<int64_t>(p)] = wrap ? v[(across - p % across) % across] : v[0];
    v[across - 1 + p] = wrap ? v[(p - 1) % across] : v[across - 1];
  }
}

// The fixed constants of one sweep, rounded to float once.
struct SweepTerms {
  int offset;  // the upwind taps are at j + offset - 1 to j + offset + 2
  float w[4];  // their weights: linear interpolation at j - drift, spread across the wind
  float uptake, sink, flatRain, liftRain, fall, perSection;
};

SweepTerms TermsOf(const WindFrame& frame) {
  SweepTerms t;
  const double back = -frame.drift;  // the upwind point is at j + back
  const double k = std::floor(back);
  const double f = back - k;
  t.offset = static_cast<int>(k);
  const double a = kSpread;
  t.w[0] = static_cast<float>(a * (1.0 - f));
  t.w[1] = static_cast<float>((1.0 - 2.0 * a) * (1.0 - f) + a * f);
  t.w[2] = static_cast<float>(a * (1.0 - f) + (1.0 - 2.0 * a) * f);
  t.w[3] = static_cast<float>(a * f);
  t.uptake = static_cast<float>(std::min(1.0, kSeaUptake * frame.step));
  t.sink = static_cast<float>(kAirSink * frame.step);
  t.flatRain = static_cast<float>(kFlatRain * frame.step);
  t.liftRain = static_cast<float>(kLiftRain);
  t.fall = static_cast<float>(std::min(1.0, kRainFall * frame.step));
  t.perSection = static_cast<float>(1.0 / frame.step);
  return t;
}

// Carries the air of one line (humidity, level, cloud, from the first of the four upwind taps of
// point 0) across the heights of the next into `to...`, and, when kKeep, writes each point's
// moisture level to `levels`. Each point is on its own, and the sea and the land are worked out
// alike and chosen between by multiplying by 1 or 0, which leaves the chosen value exact: so the
// loop runs over several points at once. The taps are summed in their order.
template <bool kKeep>
void SweepPoints(const float* __restrict fromMoisture, const float* __restrict fromLevel,
                 const float* __restrict fromCloud, const float* __restrict heights,
                 ptrdiff_t count, const SweepTerms& t, float* __restrict toMoisture,
                 float* __restrict toLevel, float* __restrict toCloud, uint8_t* __restrict levels) {
  const float w0 = t.w[0], w1 = t.w[1], w2 = t.w[2], w3 = t.w[3];
  const float sink = t.sink, flatRain = t.flatRain, liftRain = t.liftRain;
  const float uptake = t.uptake, fall = t.fall, perSection = t.perSection;
  const float flatShare = static_cast<float>(kFlatRain);
  for (ptrdiff_t j = 0; j < count; ++j) {
    const float q = w0 * fromMoisture[j] + w1 * fromMoisture[j + 1] + w2 * fromMoisture[j + 2] +
                    w3 * fromMoisture[j + 3];
    const float sunk = (w0 * fromLevel[j] + w1 * fromLevel[j + 1] + w2 * fromLevel[j + 2] +
                        w3 * fromLevel[j + 3]) -
                       sink;
    const float carried =
        w0 * fromCloud[j] + w1 * fromCloud[j + 1] + w2 * fromCloud[j + 2] + w3 * fromCloud[j + 3];
    const float h = heights[j];
    const float sea = h < 0.0f ? 1.0f : 0.0f;  // NaN counts as land at sea level
    const float land = 1.0f - sea;
    const float ground = h > 0.0f ? h : 0.0f;  // the sea's surface
    float lift = ground - sunk;
    lift = lift > 0.0f ? lift : 0.0f;
    float share = flatRain + liftRain * lift;
    share = (share < 1.0f ? share : 1.0f) * land;
    const float condensed = q * share;
    const float humid = (q - condensed) + (1.0f - q) * (uptake * sea);
    const float cloud = carried + condensed;
    const float rain = cloud * fall;
    toMoisture[j] = humid;
    toLevel[j] = ground > sunk ? ground : sunk;
    toCloud[j] = cloud - rain;
    if constexpr (kKeep) {
      const float rainfall = rain * perSection;
      float wet = land * (rainfall / (rainfall + flatShare)) + sea * humid;
      wet = wet > 0.0f ? (wet < 1.0f ? wet : 1.0f) : 0.0f;  // NaN, from infinite heights: 0
      levels[j] = static_cast<uint8_t>(static_cast<int>(wet * 255.0f + 0.5f));
    }
  }
}

void SweepLine(const AirLine& from, const float* heights, uint32_t across, const SweepTerms& t,
               AirLine& to, uint8_t* levels) {
  const ptrdiff_t first = static_cast<ptrdiff_t>(kPad) + t.offset - 1;
  const auto sweep = levels != nullptr ? SweepPoints<true> : SweepPoints<false>;
  sweep(from.moisture.data() + first, from.level.data() + first, from.cloud.data() + first, heights,
        across, t, to.moisture.data() + kPad, to.level.data() + kPad, to.cloud.data() + kPad,
        levels);
}

void FillTemperature(const HeightGrid& grid, const ClimateSettings& settings,
                     Raster<uint8_t>& temperature) {
  const double perHeight = kLapseRate * kMetresPerHeight / 1000.0;
  const uint32_t width = grid.Width();
  for (uint32_t y = 0; y < grid.Height(); ++y) {
    const double sea = SeaLevelCelsius(LatitudeOfRow(settings, y, grid.Height()));
    const float* heights = grid.Data() + size_t{y} * width;
    uint8_t* out = temperature.Data() + size_t{y} * width;
    for (uint32_t x = 0; x < width; ++x) {
      const double above = heights[x] > 0.0f ? static_cast<double>(heights[x]) : 0.0;
      out[x] = TemperatureLevel(sea - perHeight * above);
    }
  }
}

// Copies `count` columns from `lowest` on into `block`, a column every `stride` floats, in the
// wind's order: from the lowest up when forward, else from the highest down.
void GatherColumns(const HeightGrid& grid, uint32_t lowest, uint32_t count, bool forward,
                   uint32_t across, size_t stride, float* __restrict block) {
  const uint32_t width = grid.Width();
  for (uint32_t j = 0; j < across; ++j) {
    const float* __restrict row = grid.Data() + size_t{j} * width + lowest;
    if (forward) {
      for (uint32_t k = 0; k < count; ++k) block[k * stride + j] = row[k];
    } else {
      for (uint32_t k = 0; k < count; ++k) block[k * stride + j] = row[count - 1 - k];
    }
  }
}

// The reverse of GatherColumns, for the columns' levels.
void ScatterColumns(const uint8_t* __restrict block, uint32_t lowest, uint32_t count, bool forward,
                    uint32_t across, size_t stride, Raster<uint8_t>& levels) {
  const uint32_t width = levels.Width();
  uint8_t* const data = levels.Data();
  for (uint32_t j = 0; j < across; ++j) {
    uint8_t* __restrict row = data + size_t{j} * width + lowest;
    if (forward) {
      for (uint32_t k = 0; k < count; ++k) row[k] = block[k * stride + j];
    } else {
      for (uint32_t k = 0; k < count; ++k) row[count - 1 - k] = block[k * stride + j];
    }
  }
}

// Runs over the `count` positions of a line with a window of `radius` on each side: add(k) and
// remove(k) as position k enters and leaves the window, emit(k) with the window around k. On a
// ring the window wraps, and covers each position once when it is as wide as the ring.
template <typename Add, typename Remove, typename Emit>
void SlideWindow(uint32_t count, bool wrap, uint32_t radius, Add add, Remove remove, Emit emit) {
  if (wrap && uint64_t{2} * radius + 1 >= count) {
    for (uint32_t k = 0; k < count; ++k) add(k);
    for (uint32_t k = 0; k < count; ++k) emit(k);
    return;
  }
  const auto at = [&](int64_t k) { return static_cast<uint32_t>(((k % count) + count) % count); };
  for (int64_t k = -static_cast<int64_t>(radius); k <= radius; ++k) {
    if (wrap) {
      add(at(k));
    } else if (k >= 0 && k < count) {
      add(static_cast<uint32_t>(k));
    }
  }
  for (uint32_t k = 0; k < count; ++k) {
    emit(k);
    const int64_t leaving = int64_t{k} - radius;
    const int64_t entering = int64_t{k} + radius + 1;
    if (wrap) {
      remove(at(leaving));
      add(at(entering));
    } else {
      if (leaving >= 0) remove(static_cast<uint32_t>(leaving));
      if (entering < count) add(static_cast<uint32_t>(entering));
    }
  }
}

}  // namespace

double SeaLevelCelsius(double latitude) {
  double sine, cosine;
  SinCosDegrees(latitude, &sine, &cosine);
  return -29.0 + 56.0 * cosine;
}

uint8_t TemperatureLevel(double celsius) {
  constexpr double kPerDegree = 255.0 / (kHottestLevelCelsius - kColdestLevelCelsius);
  double level = (celsius - kColdestLevelCelsius) * kPerDegree;
  level = level > 0.0 ? level : 0.0;  // NaN too
  level = level < 255.0 ? level : 255.0;
  return static_cast<uint8_t>(static_cast<int>(level + 0.5));
}

double CelsiusOfLevel(uint8_t level) {
  constexpr double kPerLevel = (kHottestLevelCelsius - kColdestLevelCelsius) / 255.0;
  return kColdestLevelCelsius + level * kPerLevel;
}

double LatitudeOfRow(const ClimateSettings& settings, uint32_t y, uint32_t height) {
  if (height <= 1) return settings.topLatitude;
  double share = static_cast<double>(y) / (height - 1);
  // Top, bottom at the middle row, and top again.
  if (settings.edges.verticalWrap) share = 1.0 - std::fabs(1.0 - 2.0 * share);
  return settings.topLatitude + (settings.bottomLatitude - settings.topLatitude) * share;
}

uint32_t NearWaterRadius(uint32_t sectionSize) { return std::max<uint32_t>(1, sectionSize / 64); }

bool MarkNearWater(const Raster<uint8_t>& water, uint32_t radius, GridEdges edges,
                   Raster<uint8_t>& near) {
  const WrappedGrid ring(water.Width(), water.Height(), edges);
  const bool h = ring.Edges().horizontalWrap;
  const bool v = ring.Edges().verticalWrap;
  const uint32_t columns = ring.Columns();
  const uint32_t rows = ring.Rows();
  std::vector<uint32_t> counts;
  try {
    counts.resize(std::max(columns, rows));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Across each row: near holds whether water lies within the radius on the row.
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* in = water.Data() + size_t{y} * water.Width();
    uint8_t* out = near.Data() + size_t{y} * near.Width();
    uint32_t inside = 0;
    SlideWindow(
        columns, h, radius, [&](uint32_t x) { inside += in[x] != 0; },
        [&](uint32_t x) { inside -= in[x] != 0; }, [&](uint32_t x) { out[x] = inside > 0; });
  }
  // Then down the columns, a row at a time, with a count for each column over the rows of the
  // first pass, kept apart since near is overwritten row by row.
  std::vector<uint8_t> held;
  try {
    held.assign(size_t{columns} * rows, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t y = 0; y < rows; ++y) {
    std::copy_n(near.Data() + size_t{y} * near.Width(), columns, held.data() + size_t{y} * columns);
  }
  std::fill(counts.begin(), counts.end(), 0);
  const auto addRow = [&](uint32_t y) {
    const uint8_t* row = held.data() + size_t{y} * columns;
    for (uint32_t x = 0; x < columns; ++x) counts[x] += row[x];
  };
  const auto removeRow = [&](uint32_t y) {
    const uint8_t* row = held.data() + size_t{y} * columns;
    for (uint32_t x = 0; x < columns; ++x) counts[x] -= row[x];
  };
  const auto emitRow = [&](uint32_t y) {
    uint8_t* row = near.Data() + size_t{y} * near.Width();
    for (uint32_t x = 0; x < columns; ++x) row[x] = counts[x] > 0;
  };
  SlideWindow(rows, v, radius, addRow, removeRow, emitRow);
  CopyRepeatedEdges(near, edges);
  return true;
}

float HighestLand(const HeightGrid& grid) {
  float highest = 0.0f;
  const float* h = grid.Data();
  for (size_t i = 0; i < grid.Count(); ++i) {
    if (h[i] > highest && std::isfinite(h[i])) highest = h[i];
  }
  return highest;
}

bool ComputeClimate(const HeightGrid& grid, const ClimateSettings& settings,
                    const Raster<uint8_t>* water, Raster<uint8_t>& temperature,
                    Raster<uint8_t>& moisture, Progress& progress) {
  const WindFrame frame = FrameOf(grid, settings);
  const SweepTerms terms = TermsOf(frame);
  // Lines that are columns are gathered from the grid kBlock at a time, reading each row's kBlock
  // neighbouring points together, and their levels are scattered back likewise. A column of the
  // block takes an odd number of 64-byte cache lines, so that the block's columns fall into
  // different sets of the cache: at a stride near a power of two they would evict each other.
  constexpr uint32_t kBlock = 16;
  const size_t heightStride = ((size_t{frame.across} + 15) / 16 | 1) * 16;
  const size_t levelStride = ((size_t{frame.across} + 63) / 64 | 1) * 64;
  std::unique_ptr<AirLine> lines[2];
  std::vector<float> blockHeights;
  std::vector<uint8_t> blockLevels;
  try {
    lines[0] = std::make_unique<AirLine>(frame.across);
    lines[1] = std::make_unique<AirLine>(frame.across);
    if (frame.alongColumns) {
      blockHeights.resize(kBlock * heightStride);
      blockLevels.resize(kBlock * levelStride);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  progress.Begin(kClimateTitle);
  FillTemperature(grid, settings, temperature);

  // The air enters saturated, at sea level, with no cloud. On a map that wraps along the wind it
  // goes round three times, and the third time round is kept: the air that reaches the first line
  // then comes round from the last, and what it brought from the entry is forgotten, so the seam
  // does not show and the result does not depend on where the ring starts. After two laps one
  // level in a hundred still shows where it started; after three, fewer than one in a thousand.
  std::fill(lines[0]->moisture.begin(), lines[0]->moisture.end(), 1.0f);
  const uint32_t laps = frame.lineWrap ? 3 : 1;
  const uint64_t steps = uint64_t{laps} * frame.lines;
  const uint32_t width = grid.Width();
  const uint32_t across = frame.across;
  float* const block = blockHeights.data();
  uint64_t nextUnit = 0;
  int units = 0;
  uint64_t s = 0;
  for (uint32_t lap = 0; lap < laps; ++lap) {
    const bool kept = lap == laps - 1;
    for (uint32_t first = 0; first < frame.lines; first += kBlock) {
      const uint32_t count = std::min(kBlock, frame.lines - first);
      // The block's columns are lowest to lowest + count - 1, in the wind's order.
      const uint32_t lowest = frame.forward ? first : frame.lines - first - count;
      if (frame.alongColumns) {
        GatherColumns(grid, lowest, count, frame.forward, across, heightStride, block);
      }
      for (uint32_t k = 0; k < count; ++k, ++s) {
        while (units < 8 && s >= nextUnit) {
          progress.Unit();
          ++units;
          nextUnit = steps * units / 8;
        }
        const uint32_t along = frame.Along(first + k);
        const float* heights =
            frame.alongColumns ? block + k * heightStride : grid.Data() + size_t{along} * width;
        uint8_t* levels = frame.alongColumns ? blockLevels.data() + k * levelStride
                                             : moisture.Data() + size_t{along} * width;
        AirLine& from = *lines[s % 2];
        AirLine& to = *lines[(s + 1) % 2];
        PadLine(from.moisture, frame.across, frame.acrossWrap);
        PadLine(from.level, frame.across, frame.acrossWrap);
        PadLine(from.cloud, frame.across, frame.acrossWrap);
        SweepLine(from, heights, frame.across, terms, to, kept ? levels : nullptr);
      }
      if (kept && frame.alongColumns) {
        ScatterColumns(blockLevels.data(), lowest, count, frame.forward, across, levelStride,
                       moisture);
      }
    }
  }
  while (units < 8) {
    progress.Unit();
    ++units;
  }

  const WrappedGrid ring(grid.Width(), grid.Height(), settings.edges);
  const uint32_t columns = ring.Columns();
  const uint32_t rows = ring.Rows();
  if (water != nullptr) {
    Raster<uint8_t> near(grid.Width(), grid.Height());
    if (near.Data() == nullptr ||
        !MarkNearWater(*water, NearWaterRadius(settings.sectionSize), settings.edges, near)) {
      progress.End();
      return false;
    }
    for (uint32_t y = 0; y < rows; ++y) {
      for (uint32_t x = 0; x < columns; ++x) {
        uint8_t& m = moisture.At(x, y);
        if (water->At(x, y) != 0) {
          m = 255;
        } else if (near.At(x, y) != 0 && grid.At(x, y) >= 0.0f) {
          m = static_cast<uint8_t>(std::min(255, m + kBankMoisture));
        }
      }
    }
  }
  CopyRepeatedEdges(moisture, settings.edges);
  progress.End();
  return true;
}

}  // namespace zelvo
