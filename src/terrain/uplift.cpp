#include "terrain/uplift.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/row_bands.h"
#include "terrain/flood.h"

namespace zelvo {

namespace {

// The erodibility K x dt of a step, per grid step: a hillside point that drains only itself
// closes 2/3 of its height above its receiver in a step. The implicit step is stable at any size;
// this one lets the ridges settle within a few steps of a routing.
constexpr double kErodibility = 2.0;
// The hillslope term D x dt of a step: a land point above the mean of its four side neighbours
// (a crest, a convex hillside) moves this share of the difference, times four, toward it (the
// explicit diffusion is stable up to 0.25). Creep rounds the crests and the convex hillsides;
// the valley floors are the rivers' to shape, so it never raises a point: raised channels would
// stand above their receivers, pits that no river drains.
constexpr double kCreep = 0.2;
// The coarsest grid is up to this many times coarser than the map's own, and no smaller than
// kCoarsestSteps steps a side.
constexpr uint32_t kCoarsening = 8;
constexpr uint32_t kCoarsestSteps = 16;
// Steps that route the water anew on the coarsest grid and on each finer one, and the most steps
// on each after the routing is held (the gap to the steady state of that routing shrinks by a
// factor of 2.4 or more a step, so a default map needs about 10 of them on each grid).
constexpr uint32_t kCoarsestRoutings = 40;
constexpr uint32_t kFinerRoutings = 4;
constexpr uint32_t kMostHeldSteps = 60;
// The uplift: a floor everywhere on land, plus the map's own height, smoothed: a broad uplift
// gives the concavity of stream power itself (theta near 0.5), and the plain map's mountains stay
// where they were.
constexpr double kUpliftFloor = 0.5;
constexpr int kUpliftBlurRadius = 2;
constexpr int kUpliftBlurPasses = 3;
// The land starts at the coast's level, give or take this much noise (a hundredth of a step's
// uplift): a plain at one level would drain in the flood's straight lines, which the rivers would
// then deepen into parallel valleys.
constexpr double kStartNoise = 0.01;
constexpr uint32_t kStartSalt = 100;

bool IsLand(float h) { return h >= 0.0f; }

// A number in [0, 1) from a point's place on its grid and the grid's level, the same on every
// machine.
double Draw(uint32_t x, uint32_t y, uint32_t level) {
  uint64_t z = (uint64_t{x} << 32 | y) ^ (uint64_t{level} * 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// One grid of the refinement with its working storage.
struct Level {
  Level(uint32_t width, uint32_t height, GridEdges edges)
      : flood(width, height, edges),
        grids{HeightGrid(width, height), HeightGrid(width, height)},
        factor(width, height),
        uplift(width, height),
        receiver(width, height),
        area(width, height),
        first(width * height + 1, 1),
        donors(width, height),
        order(width, height) {}
  bool Ok() const {
    return flood.Ok() && grids[0].Data() && grids[1].Data() && factor.Data() && uplift.Data() &&
           receiver.Data() && area.Data() && first.Data() && donors.Data() && order.Data();
  }

  Flood flood;
  // The heights, land from 0 up, the sea as the map has it; the spare grid holds the heights the
  // water is routed on, then those after the rivers' cut in a step.
  HeightGrid& Heights() { return grids[0]; }
  HeightGrid& Spare() { return grids[1]; }
  HeightGrid grids[2];
  HeightGrid factor;  // K dt sqrt(area) / distance to the receiver
  HeightGrid uplift;  // the uplift of each land point, per step
  Raster<uint32_t> receiver;
  Raster<uint32_t> area;
  Raster<uint32_t> first;  // where each point's donors begin in `donors`, and their end
  Raster<uint32_t> donors;
  Raster<uint32_t> order;  // the map's own points, each after its receiver
  uint32_t ordered = 0;
};

// Routes the water of `level`: fills the depressions of a copy of its heights (each raised point
// the next float above), draws each point's receiver among its lower neighbours there, in
// proportion to the slope, and orders the points from the outlets up, then counts the areas.
bool Route(Level& level, uint32_t salt, unsigned threads) {
  HeightGrid& filled = level.Spare();
  std::copy(level.Heights().Data(), level.Heights().Data() + filled.Count(), filled.Data());
  if (!FloodHeights(filled, FillMode::kNextFloatUp, threads, level.flood, SilentProgress())) {
    return false;
  }
  const WrappedGrid& ring = level.flood.grid;
  const uint32_t width = ring.Width();
  const float* h = filled.Data();
  const uint8_t* code = level.flood.flow.Data();
  uint32_t* receiver = level.receiver.Data();
  std::fill(receiver, receiver + level.receiver.Count(), WrappedGrid::kNone);
  const double diagonal = 1.0 / std::sqrt(2.0);
  ForRowBands(ring.Rows(), threads, 16, [&](uint32_t top, uint32_t end) {
    for (uint32_t y = top; y < end; ++y) {
      for (uint32_t x = 0; x < ring.Columns(); ++x) {
        const uint32_t p = x + y * width;
        if ((code[p] & kDirectionMask) == kOutlet) continue;
        uint32_t n[8];
        ring.Gather(p, x, y, n);
        double weight[8], total = 0.0;
        for (int d = 0; d < 8; ++d) {
          const double drop = n[d] == WrappedGrid::kNone ? 0.0 : double{h[p]} - h[n[d]];
          weight[d] = drop > 0.0 ? drop * (d < kSides ? 1.0 : diagonal) : 0.0;
          total += weight[d];
        }
        if (!(total > 0.0)) {  // beside a NaN: the flood's own receiver
          receiver[p] = level.flood.Receiver(p);
          const int d = code[p] & kDirectionMask;
          level.factor.Data()[p] = d < kSides ? 1.0f : static_cast<float>(diagonal);
          continue;
        }
        const double target = Draw(x, y, salt) * total;
        double sum = 0.0;
        int chosen = -1;
        for (int d = 0; d < 8; ++d) {
          if (weight[d] <= 0.0) continue;
          chosen = d;
          sum += weight[d];
          if (sum > target) break;
        }
        receiver[p] = n[chosen];
        level.factor.Data()[p] = chosen < kSides ? 1.0f : static_cast<float>(diagonal);
      }
    }
  });
  // The donors of each point, then the order: from each outlet, depth first up its donors.
  uint32_t* first = level.first.Data();
  std::fill(first, first + level.first.Count(), 0u);
  for (uint32_t y = 0; y < ring.Rows(); ++y) {
    for (uint32_t x = 0; x < ring.Columns(); ++x) {
      const uint32_t r = receiver[x + y * width];
      if (r != WrappedGrid::kNone) ++first[r + 1];
    }
  }
  for (size_t i = 1; i < level.first.Count(); ++i) first[i] += first[i - 1];
  uint32_t* donors = level.donors.Data();
  uint32_t* area = level.area.Data();  // the next free place of each point's donors, for now
  std::copy(first, first + level.area.Count(), area);
  for (uint32_t y = 0; y < ring.Rows(); ++y) {
    for (uint32_t x = 0; x < ring.Columns(); ++x) {
      const uint32_t p = x + y * width;
      if (receiver[p] != WrappedGrid::kNone) donors[area[receiver[p]]++] = p;
    }
  }
  uint32_t* order = level.order.Data();
  uint32_t count = 0, stack = 0;
  uint32_t* pending = area;  // the points waiting to be ordered, now that the donors are placed
  for (uint32_t y = 0; y < ring.Rows(); ++y) {
    for (uint32_t x = 0; x < ring.Columns(); ++x) {
      const uint32_t root = x + y * width;
      if (receiver[root] != WrappedGrid::kNone) continue;
      pending[stack++] = root;
      while (stack > 0) {
        const uint32_t p = pending[--stack];
        order[count++] = p;
        for (uint32_t k = first[p + 1]; k > first[p]; --k) pending[stack++] = donors[k - 1];
      }
    }
  }
  level.ordered = count;
  std::fill(area, area + level.area.Count(), 1u);
  for (uint32_t k = count; k-- > 0;) {
    const uint32_t p = order[k];
    if (receiver[p] != WrappedGrid::kNone) area[receiver[p]] += area[p];
  }
  float* factor = level.factor.Data();
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t p = order[k];
    if (receiver[p] == WrappedGrid::kNone) continue;
    factor[p] = static_cast<float>(kErodibility * std::sqrt(static_cast<double>(area[p])) *
                                   double{factor[p]});
  }
  return true;
}

// One step: the land rises by its uplift while the rivers cut it (implicitly, from the outlets
// up), then the hillslope term. Returns the largest change of a land height over the highest land
// height after the step.
double Step(Level& level, unsigned threads) {
  const WrappedGrid& ring = level.flood.grid;
  const uint32_t width = ring.Width();
  float* h = level.Heights().Data();
  float* cut = level.Spare().Data();
  const uint32_t* receiver = level.receiver.Data();
  const float* factor = level.factor.Data();
  const float* uplift = level.uplift.Data();
  for (uint32_t k = 0; k < level.ordered; ++k) {
    const uint32_t p = level.order.Data()[k];
    const uint32_t r = receiver[p];
    if (r == WrappedGrid::kNone || !IsLand(h[p])) {
      cut[p] = h[p];
      continue;
    }
    const double base = IsLand(cut[r]) ? double{cut[r]} : 0.0;
    const double f = factor[p];
    cut[p] = std::max(static_cast<float>((double{h[p]} + uplift[p] + f * base) / (1.0 + f)), 0.0f);
  }
  // The hillslope term, from the heights after the rivers' cut back into the heights; outlets and
  // the sea stay.
  const uint8_t* code = level.flood.flow.Data();
  std::vector<double> largest(ring.Rows(), 0.0), highest(ring.Rows(), 0.0);
  ForRowBands(ring.Rows(), threads, 16, [&](uint32_t top, uint32_t end) {
    for (uint32_t y = top; y < end; ++y) {
      double change = 0.0, high = 0.0;
      for (uint32_t x = 0; x < ring.Columns(); ++x) {
        const uint32_t p = x + y * width;
        float next = cut[p];
        if (IsLand(next) && (code[p] & kDirectionMask) != kOutlet) {
          double sum = 0.0;
          int count = 0;
          for (int d = 0; d < kSides; ++d) {
            const uint32_t q = ring.Neighbour(p, x, y, d);
            if (q == WrappedGrid::kNone) continue;
            sum += IsLand(cut[q]) ? double{cut[q]} : 0.0;
            ++count;
          }
          const double crept = cut[p] + kCreep * std::min(sum - count * double{cut[p]}, 0.0);
          next = std::max(static_cast<float>(crept), 0.0f);
        }
        if (IsLand(h[p])) change = std::max(change, std::fabs(double{next} - h[p]));
        if (IsLand(next)) high = std::max(high, double{next});
        h[p] = next;
      }
      largest[y] = change;
      highest[y] = high;
    }
  });
  CopyRepeatedEdges(level.Heights(), ring.Edges());
  return *std::max_element(largest.begin(), largest.end()) /
         std::max(*std::max_element(highest.begin(), highest.end()), 1e-30);
}

double HighestLand(const HeightGrid& grid) {
  double highest = 0.0;
  for (size_t i = 0; i < grid.Count(); ++i) {
    if (IsLand(grid.Data()[i])) highest = std::max(highest, double{grid.Data()[i]});
  }
  return highest;
}

// Box blur of the land's values over the map's own points, sea points counting 0 and staying 0.
void Blur(HeightGrid& values, const WrappedGrid& ring, const HeightGrid& land) {
  const uint32_t width = ring.Width();
  std::vector<double> line;
  for (int pass = 0; pass < kUpliftBlurPasses; ++pass) {
    for (int axis = 0; axis < 2; ++axis) {
      const uint32_t lines = axis == 0 ? ring.Rows() : ring.Columns();
      const uint32_t length = axis == 0 ? ring.Columns() : ring.Rows();
      const bool wrap = axis == 0 ? ring.Edges().horizontalWrap : ring.Edges().verticalWrap;
      line.resize(length);
      for (uint32_t l = 0; l < lines; ++l) {
        const auto at = [&](uint32_t i) -> float& {
          return axis == 0 ? values.Data()[i + l * width] : values.Data()[l + i * width];
        };
        for (uint32_t i = 0; i < length; ++i) line[i] = at(i);
        for (uint32_t i = 0; i < length; ++i) {
          double sum = 0.0;
          for (int o = -kUpliftBlurRadius; o <= kUpliftBlurRadius; ++o) {
            int64_t j = int64_t{i} + o;
            if (wrap) {
              j = (j % int64_t{length} + length) % length;
            } else {
              j = std::clamp<int64_t>(j, 0, length - 1);
            }
            sum += line[static_cast<size_t>(j)];
          }
          at(i) = static_cast<float>(sum / (2 * kUpliftBlurRadius + 1));
        }
      }
    }
    for (size_t i = 0; i < values.Count(); ++i) {
      if (!IsLand(land.Data()[i])) values.Data()[i] = 0.0f;
    }
  }
  CopyRepeatedEdges(values, ring.Edges());
}

// The value at fine point (x, y) of a grid twice as fine as `coarse`, bilinear.
double Between(const HeightGrid& coarse, uint32_t x, uint32_t y, bool clampToLand) {
  const uint32_t cx = x / 2, cy = y / 2, ex = x & 1, ey = y & 1;
  double sum = 0.0;
  for (uint32_t j = 0; j <= ey; ++j) {
    for (uint32_t i = 0; i <= ex; ++i) {
      const double v = coarse.At(cx + i, cy + j);
      sum += clampToLand ? (v >= 0.0 ? v : 0.0) : v;
    }
  }
  return sum / double((ex + 1) * (ey + 1));
}

}  // namespace

bool Uplift(HeightGrid& grid, uint32_t sectionSize, GridEdges edges, unsigned threads,
            Progress& progress, UpliftReport* report) {
  UpliftReport local;
  UpliftReport& out = report != nullptr ? *report : local;
  out = UpliftReport{};
  const uint32_t width = grid.Width(), height = grid.Height();
  const double highest = HighestLand(grid);
  uint32_t factor = std::min(kCoarsening, std::max(1u, sectionSize));
  while (factor > 1 &&
         ((width - 1) % factor != 0 || (height - 1) % factor != 0 ||
          (width - 1) / factor < kCoarsestSteps || (height - 1) / factor < kCoarsestSteps)) {
    factor /= 2;
  }
  progress.Begin("Uplifting");
  std::unique_ptr<Level> coarser;
  bool ok = true;
  for (uint32_t level = 0; ok; ++level) {
    const uint32_t lw = (width - 1) / factor + 1, lh = (height - 1) / factor + 1;
    std::unique_ptr<Level> here(new (std::nothrow) Level(lw, lh, edges));
    if (here == nullptr || !here->Ok()) {
      ok = false;
      break;
    }
    // The map's points on this grid: the sea as it is, the land from the coarser grid's or 0.
    for (uint32_t y = 0; y < lh; ++y) {
      for (uint32_t x = 0; x < lw; ++x) {
        const float plain = grid.At(x * factor, y * factor);
        float& h = here->Heights().At(x, y);
        float& u = here->uplift.At(x, y);
        if (!IsLand(plain)) {
          h = plain;
          u = 0.0f;
        } else if (coarser == nullptr) {
          h = static_cast<float>(kStartNoise * Draw(x, y, kStartSalt));
          u = highest > 0.0 ? static_cast<float>(plain / highest) : 0.0f;
        } else {
          h = static_cast<float>(Between(coarser->Heights(), x, y, true));
          // Land beside the coarser grid's sea rises at least by the floor.
          u = static_cast<float>(std::max(Between(coarser->uplift, x, y, false), kUpliftFloor));
        }
      }
    }
    if (coarser == nullptr) {
      Blur(here->uplift, here->flood.grid, here->Heights());
      for (size_t i = 0; i < here->uplift.Count(); ++i) {
        if (IsLand(here->Heights().Data()[i])) {
          here->uplift.Data()[i] =
              static_cast<float>(kUpliftFloor + (1.0 - kUpliftFloor) * here->uplift.Data()[i]);
        }
      }
    }
    coarser.reset();
    const uint32_t routings = level == 0 ? kCoarsestRoutings : kFinerRoutings;
    double change = 0.0;
    for (uint32_t step = 0; step < routings + kMostHeldSteps; ++step) {
      progress.Unit();
      if (step < routings && !Route(*here, level, threads)) {
        ok = false;
        break;
      }
      change = Step(*here, threads);
      ++out.steps;
      if (step >= routings && change < kUpliftTolerance) break;
    }
    ++out.levels;
    out.lastChange = change;
    out.steady = change < kUpliftTolerance;
    coarser = std::move(here);
    if (factor == 1) break;
    factor /= 2;
  }
  progress.End();
  if (!ok) return false;
  // The land scaled to the map's highest land; the sea untouched.
  const double top = HighestLand(coarser->Heights());
  const double scale = top > 0.0 ? highest / top : 0.0;
  float* h = grid.Data();
  const float* made = coarser->Heights().Data();
  for (size_t i = 0; i < grid.Count(); ++i) {
    if (!IsLand(h[i])) continue;
    // The highest point exactly the map's highest height, whatever the rounding of the scale.
    h[i] = top > 0.0 && made[i] == top
               ? static_cast<float>(highest)
               : std::min(static_cast<float>(double{made[i]} * scale), static_cast<float>(highest));
  }
  CopyRepeatedEdges(grid, edges);
  return true;
}

}  // namespace zelvo
