// How much a map's land reads as real land, for plain, eroded (/erode) and uplifted (/uplift)
// maps of several seeds:
//   zelvo_realism [first seed] [seeds] [section size] [sections a side]
// prints a line a map: the concavity theta of S ~ A^-theta with the r^2 of its fit, Hack's h of
// L ~ A^h with its r^2, pits and peaks of the land, the share of the land in depressions, and the
// share of channel points whose downslope direction lies within 5 degrees of a grid direction
// (0.22 when the directions are free). Channel points drain at least 50 points; the slope is the
// drop to the steepest-descent receiver of the filled heights over the distance; a fit is the
// least-squares line through the medians of log-spaced bins of area.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "app/map_maker.h"
#include "core/progress.h"
#include "core/random.h"
#include "core/raster.h"
#include "terrain/erode.h"
#include "terrain/flood.h"

namespace zelvo {
namespace {

constexpr uint32_t kChannelArea = 50;
constexpr int kBinsPerDecade = 8;
constexpr size_t kFewestInBin = 5;

struct Fit {
  double slope = 0, r2 = 0;
};

// The least-squares line through the medians of y in log-spaced bins of area (logs of both).
Fit BinnedFit(const std::vector<std::pair<double, double>>& points) {
  std::vector<std::vector<double>> bins;
  for (const auto& [logA, y] : points) {
    const size_t bin =
        static_cast<size_t>((logA - std::log10(double{kChannelArea})) * kBinsPerDecade);
    if (bins.size() <= bin) bins.resize(bin + 1);
    bins[bin].push_back(y);
  }
  std::vector<double> xs, ys;
  for (size_t b = 0; b < bins.size(); ++b) {
    if (bins[b].size() < kFewestInBin) continue;
    std::vector<double>& v = bins[b];
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    xs.push_back(std::log10(double{kChannelArea}) + (b + 0.5) / kBinsPerDecade);
    ys.push_back(v[v.size() / 2]);
  }
  Fit fit;
  const size_t n = xs.size();
  if (n < 3) return fit;
  double mx = 0, my = 0;
  for (size_t i = 0; i < n; ++i) mx += xs[i], my += ys[i];
  mx /= n, my /= n;
  double sxx = 0, sxy = 0, syy = 0;
  for (size_t i = 0; i < n; ++i) {
    sxx += (xs[i] - mx) * (xs[i] - mx);
    sxy += (xs[i] - mx) * (ys[i] - my);
    syy += (ys[i] - my) * (ys[i] - my);
  }
  fit.slope = sxy / sxx;
  fit.r2 = syy > 0 ? sxy * sxy / (sxx * syy) : 1.0;
  return fit;
}

void Measure(const HeightGrid& map, GridEdges edges, const char* kind, int seed) {
  const uint32_t width = map.Width(), height = map.Height();
  const WrappedGrid ring(width, height, edges);
  const float* h = map.Data();
  const auto land = [&](uint32_t p) { return h[p] >= 0.0f; };
  const auto level = [&](uint32_t p) { return land(p) ? double{h[p]} : 0.0; };
  // Pits and peaks of the land, over the eight neighbours.
  uint64_t pits = 0, peaks = 0, landPoints = 0;
  for (uint32_t y = 0; y < ring.Rows(); ++y) {
    for (uint32_t x = 0; x < ring.Columns(); ++x) {
      const uint32_t p = x + y * width;
      if (!land(p)) continue;
      ++landPoints;
      uint32_t n[8];
      ring.Gather(p, x, y, n);
      bool lowest = true, highest = true;
      for (uint32_t q : n) {
        if (q == WrappedGrid::kNone) continue;
        if (!(h[q] > h[p])) lowest = false;
        if (!(h[q] < h[p])) highest = false;
      }
      pits += lowest && !ring.OnOpenEdge(x, y);
      peaks += highest;
    }
  }
  // The land in depressions: the points a flat-lake fill raises.
  HeightGrid filled(width, height);
  Flood flood(width, height, edges);
  Raster<uint32_t> area(width, height);
  std::copy(h, h + map.Count(), filled.Data());
  FloodHeights(filled, FillMode::kFlatLakes, 2, flood, SilentProgress());
  uint64_t inDepression = 0;
  for (uint32_t y = 0; y < ring.Rows(); ++y) {
    for (uint32_t x = 0; x < ring.Columns(); ++x) {
      const uint32_t p = x + y * width;
      inDepression += land(p) && (flood.flow.Data()[p] & kFilled) != 0;
    }
  }
  // The drainage of the strictly draining fill: areas, the longest path up each point.
  std::copy(h, h + map.Count(), filled.Data());
  FloodHeights(filled, FillMode::kNextFloatUp, 2, flood, SilentProgress());
  CountAreas(flood, area);
  std::vector<double> longest(map.Count(), 0.0);
  for (uint32_t k = flood.drained; k-- > 0;) {
    const uint32_t p = flood.order[k];
    const uint32_t r = flood.Receiver(p);
    const int d = flood.flow.Data()[p] & kDirectionMask;
    const double step = d < kSides ? 1.0 : std::numbers::sqrt2;
    longest[r] = std::max(longest[r], longest[p] + step);
  }
  std::vector<std::pair<double, double>> slopes, lengths;
  uint64_t channels = 0, alongGrid = 0;
  for (uint32_t y = 0; y < ring.Rows(); ++y) {
    for (uint32_t x = 0; x < ring.Columns(); ++x) {
      const uint32_t p = x + y * width;
      if (!land(p) || area.Data()[p] < kChannelArea) continue;
      const uint32_t r = flood.Receiver(p);
      if (r == WrappedGrid::kNone) continue;
      const int d = flood.flow.Data()[p] & kDirectionMask;
      const double logA = std::log10(static_cast<double>(area.Data()[p]));
      const double s = (level(p) - level(r)) / (d < kSides ? 1.0 : std::numbers::sqrt2);
      if (s > 0.0) slopes.emplace_back(logA, std::log10(s));
      if (longest[p] > 0.0) lengths.emplace_back(logA, std::log10(longest[p]));
      uint32_t n[8];
      ring.Gather(p, x, y, n);
      if (n[0] == WrappedGrid::kNone || n[1] == WrappedGrid::kNone || n[2] == WrappedGrid::kNone ||
          n[3] == WrappedGrid::kNone) {
        continue;
      }
      const double gx = level(n[1]) - level(n[0]), gy = level(n[3]) - level(n[2]);
      if (gx == 0.0 && gy == 0.0) continue;
      ++channels;
      const double degrees = std::atan2(-gy, -gx) * 180.0 / std::numbers::pi;
      const double off = std::fmod(degrees + 360.0, 45.0);
      alongGrid += std::min(off, 45.0 - off) <= 5.0;
    }
  }
  const Fit theta = BinnedFit(slopes), hack = BinnedFit(lengths);
  std::printf("%-8s %5d %7.3f %5.3f %7.3f %5.3f %8llu %8llu %7.2f %7.3f %6.2f\n", kind, seed,
              -theta.slope, theta.r2, hack.slope, hack.r2, static_cast<unsigned long long>(pits),
              static_cast<unsigned long long>(peaks),
              100.0 * double(inDepression) / double(std::max<uint64_t>(landPoints, 1)),
              double(alongGrid) / double(std::max<uint64_t>(channels, 1)),
              peaks ? 100.0 * double(pits) / double(peaks) : 0.0);
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
  const int first = argc > 1 ? std::atoi(argv[1]) : 1;
  const int seeds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int section = argc > 3 ? std::atoi(argv[3]) : 256;
  const int sections = argc > 4 ? std::atoi(argv[4]) : 4;
  zelvo::RunOptions options;
  options.sectionSize = section;
  options.widthInSections = options.heightInSections = sections;
  options.parallelSaves = 2;
  zelvo::HeightGrid grid(sections * section + 1, sections * section + 1);
  zelvo::Random random;
  std::printf("map %d x %d, sections of %d\n", grid.Width(), grid.Height(), section);
  std::printf(
      "kind      seed   theta    r2       h    r2     pits    peaks  depr %%   grid  pits/peaks "
      "%%\n");
  for (int kind = 0; kind < 3; ++kind) {
    options.erosionStrength = kind == 1 ? zelvo::kDefaultErosionStrength : 0.0f;
    options.uplift = kind == 2;
    const char* name = kind == 0 ? "plain" : kind == 1 ? "eroded" : "uplifted";
    for (int seed = first; seed < first + seeds; ++seed) {
      zelvo::BuildTerrain(grid, random, options, seed, zelvo::SilentProgress());
      zelvo::Measure(grid, {}, name, seed);
    }
  }
  return 0;
}
