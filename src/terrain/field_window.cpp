#include "terrain/field_window.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <vector>

#include "core/random.h"
#include "terrain/lattice.h"

namespace zelvo {

namespace {

// The columns (or rows) from lo to hi, both included, on a lattice of a power-of-two spacing.
// Coordinates are the map's own, unwrapped: on an axis that wraps, -1 is the column before the
// seam, LastX() - 1 again on the map.
struct Span {
  int64_t lo;
  int64_t hi;
};

// Rounding down and up to a multiple of a power of two, for negative values too.
int64_t FloorTo(int64_t v, int64_t step) { return v & ~(step - 1); }
int64_t CeilTo(int64_t v, int64_t step) { return FloorTo(v + step - 1, step); }

// `span` widened by `by` on both sides and rounded out to multiples of `step`; on an axis that
// does not wrap, kept within the map, whose last column is a multiple of every step.
Span Widen(Span span, int64_t by, int64_t step, bool wrap, int64_t last) {
  Span out{FloorTo(span.lo - by, step), CeilTo(span.hi + by, step)};
  if (!wrap) {
    out.lo = std::max<int64_t>(out.lo, 0);
    out.hi = std::min(out.hi, last);
  }
  return out;
}

// The map's column (row) for an unwrapped coordinate: around the ring of `last` columns on an
// axis that wraps, where the last column is a copy of the first.
int64_t OnMap(int64_t v, bool wrap, int64_t last) {
  if (!wrap) return v;
  const int64_t m = v % last;
  return m < 0 ? m + last : m;
}

// The first coordinate of `span` that is `offset` more than a multiple of `step`.
int64_t FirstAt(Span span, int64_t offset, int64_t step) {
  const int64_t v = FloorTo(span.lo, step) + offset;
  return v < span.lo ? v + step : v;
}

// The heights of one spacing of the lattice over a rectangle.
class Points {
 public:
  Points(Span x, Span y, int shift)
      : x_(x),
        y_(y),
        shift_(shift),
        heights_(static_cast<uint32_t>(((x.hi - x.lo) >> shift) + 1),
                 static_cast<uint32_t>(((y.hi - y.lo) >> shift) + 1)) {}
  bool Ok() const { return heights_.Data() != nullptr; }
  // The heights of row y, indexed by Column(x).
  float* Row(int64_t y) {
    return heights_.Data() + static_cast<size_t>((y - y_.lo) >> shift_) * heights_.Width();
  }
  uint32_t Column(int64_t x) const { return static_cast<uint32_t>((x - x_.lo) >> shift_); }
  float& At(int64_t x, int64_t y) { return Row(y)[Column(x)]; }

 private:
  Span x_, y_;
  int shift_;
  Raster<float> heights_;
};

// The generator of one map, moved to any of its draws: the map's draws are numbered in the order
// the whole map makes them, and counts are taken modulo 2^32, the generator's period.
class Draws {
 public:
  explicit Draws(int32_t seed) { random_.Reseed(static_cast<uint32_t>(seed)); }
  // The generator, its next draw the map's draw `index`.
  Random& At(uint32_t index) {
    const uint32_t ahead = index - next_;
    if (ahead <= 4) {
      for (uint32_t i = 0; i < ahead; ++i) random_.Next();
    } else {
      random_.Skip(ahead);
    }
    next_ = index + 1;
    return random_;
  }

 private:
  Random random_;
  uint32_t next_ = 0;
};

// One level of the displacement: its step, its amplitude and the number of the first draw it
// makes. Within it the whole map draws each cell centre (cell rows from north to south, cells
// from west to east), then for each cell row the west and north edge midpoints of every cell and
// the row's east border midpoint, then the south border's midpoints.
struct Level {
  int64_t step;
  float amplitude;
  uint32_t firstDraw;
  uint32_t cellColumns;  // of the whole map, modulo 2^32 as the draw numbers are
  uint32_t cellRows;
};

}  // namespace

bool GenerateWindow(Raster<float>& window, int32_t seed, const FieldShape& shape, int64_t x0,
                    int64_t y0, Progress& progress) {
  const int64_t S = shape.sectionSize;
  const int64_t lastX = static_cast<int64_t>(shape.LastX());
  const int64_t lastY = static_cast<int64_t>(shape.LastY());
  const bool hWrap = shape.edges.horizontalWrap;
  const bool vWrap = shape.edges.verticalWrap;

  std::vector<Level> levels;
  uint32_t draw = (shape.widthInSections + 1u) * (shape.heightInSections + 1u);
  float a = shape.roughness;
  for (int64_t s = S; s > 1; s /= 2) {
    const uint64_t cw = static_cast<uint64_t>(lastX / s), ch = static_cast<uint64_t>(lastY / s);
    levels.push_back({s, a, draw, static_cast<uint32_t>(cw), static_cast<uint32_t>(ch)});
    draw += static_cast<uint32_t>(3 * cw * ch + cw + ch);
    a = a * shape.roughness;
  }

  // What each level must leave made, from the finest (the window itself) back to the section
  // corners: a point reads points of the level before at most one step away.
  const size_t count = levels.size();
  std::vector<Span> needX(count + 1), needY(count + 1);  // [k + 1]: after level k; [0]: corners
  needX[count] = {x0, x0 + window.Width() - 1};
  needY[count] = {y0, y0 + window.Height() - 1};
  for (size_t k = count; k-- > 0;) {
    const int64_t s = levels[k].step;
    needX[k] = Widen(needX[k + 1], s, s, hWrap, lastX);
    needY[k] = Widen(needY[k + 1], s, s, vWrap, lastY);
  }

  // The section corners, each drawn from its range as the lattice seeding draws it; a corner on
  // a wrapped seam is the one it copies.
  std::unique_ptr<Points> before(
      new (std::nothrow) Points(needX[0], needY[0], std::countr_zero(static_cast<uint64_t>(S))));
  if (before == nullptr || !before->Ok()) return false;
  Draws draws(seed);
  {
    const float landLow = static_cast<float>(-0.5 - static_cast<double>(shape.waterLevel));
    const float landHigh = static_cast<float>(1.0 - static_cast<double>(shape.waterLevel));
    const uint32_t w = shape.widthInSections, h = shape.heightInSections;
    for (int64_t y = needY[0].lo; y <= needY[0].hi; y += S) {
      const uint32_t j = static_cast<uint32_t>(OnMap(y, vWrap, lastY) / S);
      const bool topOrBottom = j == 0 || j == h;
      for (int64_t x = needX[0].lo; x <= needX[0].hi; x += S) {
        const uint32_t i = static_cast<uint32_t>(OnMap(x, hWrap, lastX) / S);
        const bool leftOrRight = i == 0 || i == w;
        const bool sea = topOrBottom && leftOrRight ? shape.seaLeftRight || shape.seaTopBottom
                         : topOrBottom              ? shape.seaTopBottom
                         : leftOrRight              ? shape.seaLeftRight
                                                    : false;
        Random& random = draws.At(j * (w + 1) + i);
        before->At(x, y) =
            sea ? RandomRange(random, kSeaLow, kSeaHigh) : RandomRange(random, landLow, landHigh);
      }
    }
  }

  progress.Begin("Generating");
  for (size_t k = 0; k < count; ++k) {
    progress.Unit();
    const Level& level = levels[k];
    const int64_t s = level.step, d = s / 2;
    const float high = level.amplitude, low = -high;
    const Span& wantX = needX[k + 1];
    const Span& wantY = needY[k + 1];
    // The cell centres one half step around what the level leaves, which its edge midpoints read.
    const Span spanX = Widen(wantX, d, d, hWrap, lastX);
    const Span spanY = Widen(wantY, d, d, vWrap, lastY);
    std::unique_ptr<Points> points(
        new (std::nothrow) Points(spanX, spanY, std::countr_zero(static_cast<uint64_t>(d))));
    if (points == nullptr || !points->Ok()) {
      progress.End();
      return false;
    }
    Points& g = *points;

    // A cell column after cx, around the ring of a map that wraps.
    const auto nextCell = [&](uint32_t cx) {
      ++cx;
      return hWrap && cx == level.cellColumns ? 0u : cx;
    };
    // The cell column of x, a corner's column (offset 0) or a centre's (offset d).
    const auto cellOf = [&](int64_t x, int64_t offset) {
      return static_cast<uint32_t>((OnMap(x, hWrap, lastX) - offset) / s);
    };

    // The corners, made by the levels before. Along a row, a step s is one point of the level
    // before and two of this one.
    for (int64_t y = FirstAt(spanY, 0, s); y <= spanY.hi; y += s) {
      const float* from = before->Row(y);
      float* to = g.Row(y);
      int64_t x = FirstAt(spanX, 0, s);
      for (uint32_t b = before->Column(x), o = g.Column(x); x <= spanX.hi; x += s, ++b, o += 2) {
        to[o] = from[b];
      }
    }

    // Each cell's centre from its four corners, north-west, north-east, south-west, south-east,
    // summed in double.
    for (int64_t y = FirstAt(spanY, d, s); y <= spanY.hi; y += s) {
      const uint32_t cy = static_cast<uint32_t>((OnMap(y, vWrap, lastY) - d) / s);
      const float* north = before->Row(y - d);
      const float* south = before->Row(y + d);
      float* row = g.Row(y);
      int64_t x = FirstAt(spanX, d, s);
      uint32_t cx = cellOf(x, d);
      for (uint32_t b = before->Column(x - d), o = g.Column(x); x <= spanX.hi;
           x += s, ++b, o += 2, cx = nextCell(cx)) {
        const double sum = static_cast<double>(north[b]) + north[b + 1] + south[b] + south[b + 1];
        const float m = static_cast<float>(sum * 0.25);
        const float r =
            RandomRange(draws.At(level.firstDraw + cy * level.cellColumns + cx), low, high);
        row[o] = r + m;
      }
    }

    // The edge midpoints: the mean of their neighbours one half step away that lie on the map or
    // that wrapping supplies, summed in float west, east, north, south, plus the draw.
    const uint32_t edges = level.firstDraw + level.cellColumns * level.cellRows;
    const uint32_t perRow = 2 * level.cellColumns + 1;
    for (int64_t y = FirstAt(wantY, 0, d); y <= wantY.hi; y += d) {
      const int64_t my = OnMap(y, vWrap, lastY);
      // A row through cell centres holds the west edge midpoints (and the east border's); a row
      // through corners the north edge midpoints (or the south border's).
      const bool throughCentres = my % s != 0;
      const int64_t offset = throughCentres ? 0 : d;
      const uint32_t cy = static_cast<uint32_t>((my - (d - offset)) / s);
      const bool southBorder = !throughCentres && cy == level.cellRows;
      const float* north = y - d >= 0 || vWrap ? g.Row(y - d) : nullptr;
      const float* south = y + d <= lastY || vWrap ? g.Row(y + d) : nullptr;
      float* row = g.Row(y);
      int64_t x = FirstAt(wantX, offset, s);
      uint32_t cx = cellOf(x, offset);
      for (uint32_t o = g.Column(x); x <= wantX.hi; x += s, o += 2, cx = nextCell(cx)) {
        float total = 0.0f;
        unsigned n = 0;
        if (x - d >= 0 || hWrap) total += row[o - 1], ++n;
        if (x + d <= lastX || hWrap) total += row[o + 1], ++n;
        if (north != nullptr) total += north[o], ++n;
        if (south != nullptr) total += south[o], ++n;
        const uint32_t index = throughCentres ? edges + cy * perRow + 2 * cx
                               : southBorder  ? edges + level.cellRows * perRow + cx
                                              : edges + cy * perRow + 2 * cx + 1;
        row[o] = total / static_cast<float>(n) + RandomRange(draws.At(index), low, high);
      }
    }
    before = std::move(points);
  }

  for (uint32_t y = 0; y < window.Height(); ++y) {
    std::copy_n(before->Row(y0 + y) + before->Column(x0), window.Width(), &window.At(0, y));
  }
  progress.End();
  return true;
}

}  // namespace zelvo
