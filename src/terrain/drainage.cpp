#include "terrain/drainage.h"

#include <algorithm>
#include <cmath>

namespace zelvo {

bool RouteWater(HeightGrid& grid, Drainage& drainage, unsigned threads, Progress& progress) {
  Flood& flood = drainage.flood;
  drainage.breached = {};
  if (drainage.breach.maxLength > 0 && !BreachDepressions(grid, flood.grid, drainage.breach,
                                                          threads, progress, &drainage.breached)) {
    return false;
  }
  if (!FloodHeights(grid, FillMode::kFlatLakes, threads, flood, progress)) return false;
  const uint64_t count = flood.grid.Count();
  float* z = grid.Data();
  uint8_t* code = flood.flow.Data();
  uint32_t* area = drainage.area.Data();
  const uint32_t* order = flood.order.data();
  progress.Begin("Routing water");
  Eighths eighths(progress, count * 3);
  CountAreas(flood, drainage.area);
  eighths.At(count);

  // Lakes, each point after the point it drains to: a filled point takes the state of the filled
  // point it drains to, and where it drains out of its depression, it holds water if the point it
  // spills to is a river. (A filled point is never an outlet.)
  const uint32_t rivers = drainage.riverArea;
  const auto filled = [&](uint32_t p) { return (code[p] & kFilled) != 0; };
  for (uint32_t k = 0; k < flood.drained; ++k) {
    const uint32_t p = order[k];
    if (!filled(p)) continue;
    const uint32_t r = flood.Receiver(p);
    if (filled(r) ? (code[r] & kLake) != 0 : area[r] >= rivers) code[p] |= kLake;
  }
  eighths.At(count * 2);

  // The river beds, each after the point it drains to: a point that is not carved keeps its
  // filled height, which is at least its receiver's filled height and so at least the receiver's
  // carved height, so along the receivers the heights still never rise; the comparisons keep
  // that exactly. The order holds no outlet.
  const double threshold = rivers;
  for (uint32_t k = 0; k < flood.drained; ++k) {
    const uint32_t p = order[k];
    if (area[p] < rivers || filled(p)) continue;
    const uint32_t r = flood.Receiver(p);
    const double depth =
        std::min(kMaxBedDepth, kBedDepth * std::sqrt(static_cast<double>(area[p]) / threshold));
    float bed = static_cast<float>(z[p] - depth);
    if (z[p] >= 0.0f && bed < 0.0f) bed = 0.0f;  // land stays land
    z[p] = std::max(bed, z[r]);
  }
  const GridEdges edges = flood.grid.Edges();
  CopyRepeatedEdges(grid, edges);
  CopyRepeatedEdges(flood.flow, edges);
  flood.ReleaseOrder();  // the files read the flow codes and areas alone
  eighths.Finish();
  progress.End();
  return true;
}

}  // namespace zelvo
