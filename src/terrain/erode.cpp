#include "terrain/erode.h"

#include <algorithm>
#include <cmath>

#include "core/row_bands.h"
#include "terrain/grid_ring.h"

namespace zelvo {

namespace {

// The erodibility K x dt of one step, per grid step: F = 0.1 x sqrt(A). A river draining 10,000
// points (F = 10) closes 10/11 of its height above its receiver in a step, a hillside point that
// drains only itself 1/11: rivers cut down to their outlets within a few steps, and the valley
// sides they leave steeper than the talus slide in after them.
constexpr double kErodibility = 0.1;
// Steps of thermal erosion after each stream-power step.
constexpr uint32_t kThermalPerStep = 2;
// The talus angle in height units per section: 1/256 per grid step at the default section size,
// the 4 / N of a map N = 1024 points wide that thermal erosion is usually run with; the finest
// levels of the displacement are steeper, so thermal erosion smooths them away.
constexpr double kTalusPerSection = 1.0;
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
  if (here < 0.0f) return 0.0f;
  double largest = 0.0, total = 0.0;
  for (int k = 0; k < count; ++k) {
    const double drop = double{here} - height[neighbour[k]];
    if (drop <= 0.0) continue;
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

}  // namespace

uint32_t ErosionSteps(float strength) {
  const double steps = std::round(double{strength} * kStepsPerStrength);
  return steps < 1.0 ? 1u : static_cast<uint32_t>(steps);
}

void ApplyStreamPower(HeightGrid& grid, const FlowRouting& drainage, double erodibility) {
  float* height = grid.Data();
  const uint32_t width = grid.Width();
  const double diagonal = std::sqrt(2.0);
  for (const uint32_t i : drainage.order) {
    const uint32_t r = drainage.receiver[i];
    if (r == i) continue;
    const double base = height[r] < 0.0f ? 0.0 : double{height[r]};
    const bool side = r % width == i % width || r / width == i / width;
    const double f =
        erodibility * std::sqrt(static_cast<double>(drainage.area[i])) / (side ? 1.0 : diagonal);
    const double next = (double{height[i]} + f * base) / (1.0 + f);
    height[i] = std::max(static_cast<float>(next), 0.0f);
  }
}

void ApplyThermal(HeightGrid& grid, float talus, bool horizontalWrap, bool verticalWrap,
                  unsigned threads, uint32_t steps, std::vector<float>& scratch) {
  const GridRing ring = RingOf(grid, horizontalWrap, verticalWrap);
  const size_t count = grid.Count();
  const uint32_t width = ring.width;
  const uint32_t columns = ring.columns;
  scratch.resize(count);
  // Each step reads one set of heights and writes the other, the grid and the scratch in turn.
  // A band of rows goes row by row: first the share of each land point's surplus that goes per
  // unit of drop, for the row below (kept for three rows), then the new heights of the row from
  // the old ones, what a point loses and what its higher neighbours send it. A band works out
  // the shares of the rows beside it for itself, so bands read only the old heights.
  const float* from = grid.Data();
  float* to = scratch.data();
  for (uint32_t step = 0; step < steps; ++step) {
    ForRowBands(ring.rows, threads, 32, [&](uint32_t first, uint32_t end) {
      std::vector<float> shares(size_t{3} * columns);
      uint32_t cached[3] = {GridRing::kNone, GridRing::kNone, GridRing::kNone};
      // The shares of row r, worked out unless kept; those of rows `keep` and `keepToo` stay.
      const auto sharesOf = [&](uint32_t r, uint32_t keep, uint32_t keepToo) -> const float* {
        int slot = 0;
        while (slot < 3 && cached[slot] != r) ++slot;
        if (slot < 3) return &shares[size_t{columns} * slot];
        slot = 0;
        while (cached[slot] != GridRing::kNone &&
               (cached[slot] == keep || cached[slot] == keepToo)) {
          ++slot;
        }
        cached[slot] = r;
        float* out = &shares[size_t{columns} * slot];
        const float* row = from + size_t{r} * width;
        const bool inner = r > 0 && r + 1 < ring.rows;
        for (uint32_t x = 0; x < columns; ++x) {
          if (inner && x > 0 && x + 1 < columns) {
            const uint32_t n[4] = {x - 1 + r * width, x + 1 + r * width, x + (r - 1) * width,
                                   x + (r + 1) * width};
            out[x] = ThermalShare(from, row[x], n, 4, talus);
          } else {
            uint32_t n[4];
            int found = 0;
            for (int k = 0; k < 4; ++k) found += ring.Neighbour(x, r, k, &n[found]) ? 1 : 0;
            out[x] = ThermalShare(from, row[x], n, found, talus);
          }
        }
        return out;
      };
      for (uint32_t y = first; y < end; ++y) {
        const uint32_t north = ring.row[0][y], south = ring.row[2][y];
        const float* here = sharesOf(y, north, south);
        const float* above = north == GridRing::kNone ? nullptr : sharesOf(north, y, south);
        const float* below = south == GridRing::kNone ? nullptr : sharesOf(south, y, north);
        const float* row = from + size_t{y} * width;
        float* out = to + size_t{y} * width;
        const bool inner = y > 0 && y + 1 < ring.rows;
        for (uint32_t x = 0; x < columns; ++x) {
          if (row[x] < 0.0f) {
            out[x] = row[x];
          } else if (inner && x > 0 && x + 1 < columns) {
            const float heights[4] = {row[x - 1], row[x + 1], (row - width)[x], (row + width)[x]};
            const float sent[4] = {here[x - 1], here[x + 1], above[x], below[x]};
            out[x] = ThermalHeight(row[x], here[x], heights, sent, 4);
          } else {
            float heights[4], sent[4];
            int found = 0;
            for (int k = 0; k < 4; ++k) {
              uint32_t n;
              if (!ring.Neighbour(x, y, k, &n)) continue;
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
    for (uint32_t y = 0; y < ring.rows; ++y) {
      std::copy(from + size_t{y} * width, from + size_t{y} * width + columns,
                out + size_t{y} * width);
    }
  }
  CopyRingEdges(grid, ring);
}

void Erode(HeightGrid& grid, float strength, uint32_t sectionSize, bool horizontalWrap,
           bool verticalWrap, unsigned threads, Progress& progress) {
  const GridRing ring = RingOf(grid, horizontalWrap, verticalWrap);
  const float talus = static_cast<float>(kTalusPerSection / sectionSize);
  FlowRouting drainage;
  std::vector<float> scratch;
  progress.Begin("Eroding");
  const uint32_t steps = ErosionSteps(strength);
  for (uint32_t step = 0; step < steps; ++step) {
    progress.Unit();
    if (step % kStepsPerRouting == 0) {
      RouteFlow(grid, horizontalWrap, verticalWrap, threads, drainage);
    }
    ApplyStreamPower(grid, drainage, kErodibility);
    CopyRingEdges(grid, ring);
    ApplyThermal(grid, talus, horizontalWrap, verticalWrap, threads, kThermalPerStep, scratch);
  }
  progress.End();
}

double ErosionScore(const HeightGrid& grid, bool horizontalWrap, bool verticalWrap) {
  const GridRing ring = RingOf(grid, horizontalWrap, verticalWrap);
  const float* height = grid.Data();
  // Sums in a fixed order, in double, over the map's own points.
  double sum = 0.0, squares = 0.0;
  uint64_t count = 0;
  for (uint32_t y = 0; y < ring.rows; ++y) {
    for (uint32_t x = 0; x < ring.columns; ++x) {
      const uint32_t i = x + y * ring.width;
      if (height[i] < 0.0f) continue;
      double steepest = 0.0;
      for (int k = 0; k < 4; ++k) {
        uint32_t n;
        if (ring.Neighbour(x, y, k, &n)) {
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
