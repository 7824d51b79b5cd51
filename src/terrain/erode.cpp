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
  scratch.resize(count * 2);
  // Each step reads one buffer and writes the other, the grid and the scratch in turn: first the
  // share of each land point's surplus that goes per unit of drop, then the new heights from the
  // old ones, what a point loses and what its higher neighbours send it.
  float* share = scratch.data();
  const float* from = grid.Data();
  float* to = scratch.data() + count;
  for (uint32_t step = 0; step < steps; ++step) {
    ForRowBands(ring.rows, threads, 32, [&](uint32_t first, uint32_t end) {
      for (uint32_t y = first; y < end; ++y) {
        for (uint32_t x = 0; x < ring.columns; ++x) {
          const uint32_t i = x + y * ring.width;
          share[i] = 0.0f;
          if (from[i] < 0.0f) continue;
          double largest = 0.0, total = 0.0;
          for (int k = 0; k < 4; ++k) {
            uint32_t n;
            if (!ring.Neighbour(x, y, k, &n)) continue;
            const double drop = double{from[i]} - from[n];
            if (drop <= 0.0) continue;
            largest = std::max(largest, drop);
            total += drop;
          }
          if (largest > talus) share[i] = static_cast<float>(0.5 * (largest - talus) / total);
        }
      }
    });
    ForRowBands(ring.rows, threads, 32, [&](uint32_t first, uint32_t end) {
      for (uint32_t y = first; y < end; ++y) {
        for (uint32_t x = 0; x < ring.columns; ++x) {
          const uint32_t i = x + y * ring.width;
          const double h = from[i];
          if (h < 0.0) {
            to[i] = from[i];
            continue;
          }
          double moved = 0.0;
          for (int k = 0; k < 4; ++k) {
            uint32_t n;
            if (!ring.Neighbour(x, y, k, &n)) continue;
            const double drop = h - from[n];
            if (drop > 0.0) {
              moved -= share[i] * drop;
            } else if (drop < 0.0) {
              moved -= share[n] * drop;
            }
          }
          to[i] = std::max(static_cast<float>(h + moved), 0.0f);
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
      std::copy(from + size_t{y} * ring.width, from + size_t{y} * ring.width + ring.columns,
                out + size_t{y} * ring.width);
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
