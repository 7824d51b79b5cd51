#include "terrain/erode.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

#include "core/row_bands.h"
#include "core/wrapped_grid.h"

namespace zelvo {

namespace {

// The erodibility K x dt of one step, per grid step, at the default section size of 256: F = 0.1 x
// sqrt(A). A river draining 10,000 points (F = 10) closes 10/11 of its height above its receiver in
// a step, a hillside point that drains only itself 1/11: rivers cut down to their outlets within a
// few steps, and the valley sides they leave steeper than the talus slide in after them.
//
// A map of other sections is the same land on a finer or coarser grid, and erodes alike when K
// grows with the square root of the section size (Erodibility). A river's drained area is the
// land's, whatever the grid, but water on a hillside runs in lines one grid step wide, so there the
// area counted grows with the grid step, and sqrt(A) with its root: with one K at every size a map
// of sections of 64 lost more than twice the height of one of 256 (the mean lowering of the land
// at the same places) and one of 128 half as much again, while its valleys stood out less.
constexpr double kErodibility = 0.1;
// Steps of thermal erosion after each stream-power step.
constexpr uint32_t kThermalPerStep = 2;
// The talus angle in height units per grid step, at section sizes up to 256: 1/256, the 4 / N of a
// map N = 1024 points wide that thermal erosion is usually run with; the finest levels of the
// displacement are steeper, so thermal erosion smooths them away. Above 256 it is a little steeper
// (TalusAngle).
constexpr double kTalusPerGridStep = 1.0 / 256.0;
// The drainage is routed anew every few steps; the steps between follow the last routing, which
// stays a valid drainage order however the heights have moved. Routing is the one part that runs
// on one thread, and the slowest.
constexpr uint32_t kStepsPerRouting = 4;
// Steps per unit of strength.
constexpr double kStepsPerStrength = 40.0;

// The share of a land point's surplus that thermal erosion moves per unit of drop to each lower
// side neighbour (of `count`, indices `neighbour`): half of the largest drop's excess over the
// talus, over the sum of the drops; 0 for the sea and where no drop exceeds the talus.
inline float ThermalShare(const float* height, float here, const uint32_t* neighbour, int count,
                          float talus) {
  if (!(here >= 0.0f)) return 0.0f;  // the sea, or NaN
  double largest = 0.0, total = 0.0;
  for (int k = 0; k < count; ++k) {
    const double drop = double{here} - height[neighbour[k]];
    if (!(drop > 0.0)) continue;  // not lower, or NaN
    largest = std::max(largest, drop);
    total += drop;
  }
  return largest > talus ? static_cast<float>(0.5 * (largest - talus) / total) : 0.0f;
}

// The new height of a land point at `here` with share `share`, from its `count` side neighbours'
// heights and shares: it sends its share of each drop to a lower neighbour and takes each higher
// neighbour's share of the drop from it, and never goes below 0.
inline float ThermalHeight(float here, float share, const float* heights, const float* shares,
                           int count) {
  const double h = here;
  double moved = 0.0;
  for (int k = 0; k < count; ++k) {
    const double drop = h - heights[k];
    if (drop > 0.0) {
      moved -= share * drop;
    } else if (drop < 0.0) {
      moved -= shares[k] * drop;
    }
  }
  return std::max(static_cast<float>(h + moved), 0.0f);
}

// The talus angle for sections of `sectionSize` points: 1/256 a grid step up to 256 and 1.25/256
// above (measured with the erosion score bench: at 512, Olsen's score rose 1.35 times as much as
// at 256 with 1/256, 1.1 times as much with 1.25/256).
float TalusAngle(uint32_t sectionSize) {
  return static_cast<float>((sectionSize <= 256 ? 1.0 : 1.25) * kTalusPerGridStep);
}

// The erodibility for sections of `sectionSize` points: kErodibility x sqrt(S / 256), exactly
// kErodibility at 256 (the square root is correctly rounded, the same on every machine), and at
// most 1.5 kErodibility: at 1024 twice kErodibility lowered the land 1.45 times as much as at 256,
// 1.5 times 0.88 times as much.
double Erodibility(uint32_t sectionSize) {
  return kErodibility * std::min(std::sqrt(sectionSize / 256.0), 1.5);
}

}  // namespace

uint32_t ErosionSteps(float strength) {
  const double steps = std::round(double{strength} * kStepsPerStrength);
  return steps < 1.0 ? 1u : static_cast<uint32_t>(steps);
}

void ApplyStreamPower(HeightGrid& grid, const Flood& flood, const Raster<uint32_t>& area,
                      double erodibility) {
  float* height = grid.Data();
  const uint8_t* code = flood.flow.Data();
  const uint32_t* order = flood.order.data();
  const double diagonal = std::sqrt(2.0);
  for (uint32_t k = 0; k < flood.drained; ++k) {
    const uint32_t i = order[k];
    const int d = code[i] & kDirectionMask;
    const uint32_t r = flood.grid.Neighbour(i, d);
    const double base = !(height[r] >= 0.0f) ? 0.0 : double{height[r]};
    const double f = erodibility * std::sqrt(static_cast<double>(area.Data()[i])) /
                     (d < kSides ? 1.0 : diagonal);
    const double next = (double{height[i]} + f * base) / (1.0 + f);
    height[i] = std::max(static_cast<float>(next), 0.0f);
  }
}

bool ApplyThermal(HeightGrid& grid, float talus, GridEdges edges, unsigned threads, uint32_t steps,
                  HeightGrid& scratch) {
  const WrappedGrid ring(grid.Width(), grid.Height(), edges);
  const uint32_t width = ring.Width();
  const uint32_t columns = ring.Columns();
  const uint32_t rows = ring.Rows();
  std::atomic<bool> failed{false};
  // Each step reads one set of heights and writes the other, the grid and the scratch in turn.
  // A band of rows goes row by row: first the share of each land point's surplus that goes per
  // unit of drop, for the row below (kept for three rows), then the new heights of the row from
  // the old ones, what a point loses and what its higher neighbours send it. A band works out
  // the shares of the rows beside it for itself, so bands read only the old heights.
  const float* from = grid.Data();
  float* to = scratch.Data();
  for (uint32_t step = 0; step < steps; ++step) {
    ForRowBands(rows, threads, 32, [&](uint32_t first, uint32_t end) {
      const std::unique_ptr<float[]> shares(new (std::nothrow) float[size_t{3} * columns]);
      if (shares == nullptr) {
        failed = true;
        return;
      }
      uint32_t cached[3] = {WrappedGrid::kNone, WrappedGrid::kNone, WrappedGrid::kNone};
      // The shares of row r, worked out unless kept; those of rows `keep` and `keepToo` stay.
      const auto sharesOf = [&](uint32_t r, uint32_t keep, uint32_t keepToo) -> const float* {
        int slot = 0;
        while (slot < 3 && cached[slot] != r) ++slot;
        if (slot < 3) return &shares[size_t{columns} * slot];
        slot = 0;
        while (cached[slot] != WrappedGrid::kNone &&
               (cached[slot] == keep || cached[slot] == keepToo)) {
          ++slot;
        }
        cached[slot] = r;
        float* out = &shares[size_t{columns} * slot];
        const float* row = from + size_t{r} * width;
        const bool inner = r > 0 && r + 1 < rows;
        for (uint32_t x = 0; x < columns; ++x) {
          if (inner && x > 0 && x + 1 < columns) {
            const uint32_t n[4] = {x - 1 + r * width, x + 1 + r * width, x + (r - 1) * width,
                                   x + (r + 1) * width};
            out[x] = ThermalShare(from, row[x], n, 4, talus);
          } else {
            uint32_t n[4];
            int found = 0;
            for (int k = 0; k < kSides; ++k) {
              n[found] = ring.Neighbour(x + r * width, x, r, k);
              found += n[found] != WrappedGrid::kNone ? 1 : 0;
            }
            out[x] = ThermalShare(from, row[x], n, found, talus);
          }
        }
        return out;
      };
      for (uint32_t y = first; y < end; ++y) {
        const uint32_t north = ring.North(y), south = ring.South(y);
        const float* here = sharesOf(y, north, south);
        const float* above = north == WrappedGrid::kNone ? nullptr : sharesOf(north, y, south);
        const float* below = south == WrappedGrid::kNone ? nullptr : sharesOf(south, y, north);
        const float* row = from + size_t{y} * width;
        float* out = to + size_t{y} * width;
        const bool inner = y > 0 && y + 1 < rows;
        for (uint32_t x = 0; x < columns; ++x) {
          if (!(row[x] >= 0.0f)) {
            out[x] = row[x];
          } else if (inner && x > 0 && x + 1 < columns) {
            const float heights[4] = {row[x - 1], row[x + 1], (row - width)[x], (row + width)[x]};
            const float sent[4] = {here[x - 1], here[x + 1], above[x], below[x]};
            out[x] = ThermalHeight(row[x], here[x], heights, sent, 4);
          } else {
            float heights[4], sent[4];
            int found = 0;
            for (int k = 0; k < kSides; ++k) {
              const uint32_t n = ring.Neighbour(x + y * width, x, y, k);
              if (n == WrappedGrid::kNone) continue;
              const uint32_t c = n % width, r = n / width;
              heights[found] = from[n];
              sent[found] = (r == y ? here : r == north ? above : below)[c];
              ++found;
            }
            out[x] = ThermalHeight(row[x], here[x], heights, sent, found);
          }
        }
      }
    });
    float* written = to;
    to = const_cast<float*>(from);
    from = written;
  }
  if (from != grid.Data()) {
    float* out = grid.Data();
    for (uint32_t y = 0; y < rows; ++y) {
      std::copy(from + size_t{y} * width, from + size_t{y} * width + columns,
                out + size_t{y} * width);
    }
  }
  CopyRepeatedEdges(grid, ring.Edges());
  return !failed;
}

bool Erode(HeightGrid& grid, float strength, uint32_t sectionSize, GridEdges edges,
           unsigned threads, Progress& progress) {
  const float talus = TalusAngle(sectionSize);
  const double erodibility = Erodibility(sectionSize);
  const uint32_t width = grid.Width(), height = grid.Height();
  Flood flood(width, height, edges);
  Raster<uint32_t> area(width, height);
  HeightGrid filled(width, height);  // the heights the water is routed on, then the thermal scratch
  if (!flood.Ok() || area.Data() == nullptr || filled.Data() == nullptr) return false;
  progress.Begin("Eroding");
  const uint32_t steps = ErosionSteps(strength);
  bool ok = true;
  for (uint32_t step = 0; step < steps && ok; ++step) {
    progress.Unit();
    if (step % kStepsPerRouting == 0) {
      std::copy(grid.Data(), grid.Data() + grid.Count(), filled.Data());
      ok = FloodHeights(filled, FillMode::kNextFloatUp, threads, flood, SilentProgress());
      if (!ok) break;
      CountAreas(flood, area);
    }
    ApplyStreamPower(grid, flood, area, erodibility);
    CopyRepeatedEdges(grid, flood.grid.Edges());
    ok = ApplyThermal(grid, talus, edges, threads, kThermalPerStep, filled);
  }
  progress.End();
  return ok;
}

double ErosionScore(const HeightGrid& grid, GridEdges edges) {
  const WrappedGrid ring(grid.Width(), grid.Height(), edges);
  const float* height = grid.Data();
  // Sums in a fixed order, in double, over the map's own points.
  double sum = 0.0, squares = 0.0;
  uint64_t count = 0;
  for (uint32_t y = 0; y < ring.Rows(); ++y) {
    for (uint32_t x = 0; x < ring.Columns(); ++x) {
      const uint32_t i = x + y * ring.Width();
      if (!(height[i] >= 0.0f)) continue;
      double steepest = 0.0;
      for (int k = 0; k < kSides; ++k) {
        const uint32_t n = ring.Neighbour(i, x, y, k);
        if (n != WrappedGrid::kNone) {
          steepest = std::max(steepest, std::fabs(double{height[i]} - height[n]));
        }
      }
      sum += steepest;
      squares += steepest * steepest;
      ++count;
    }
  }
  if (count == 0 || sum == 0.0) return 0.0;
  const double mean = sum / count;
  const double variance = std::max(0.0, squares / count - mean * mean);
  return std::sqrt(variance) / mean;
}

}  // namespace zelvo
