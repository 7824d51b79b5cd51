// The lakes of a map's water, each a set of lake points (kLake) joined through their eight
// neighbours, across the seams of a wrapped map: for the tests and the lake counts of bench/.
#ifndef ZELVO_TESTING_LAKES_H_
#define ZELVO_TESTING_LAKES_H_

#include <algorithm>
#include <cstdint>
#include <vector>

#include "terrain/drainage.h"

namespace zelvo::testing {

struct Lakes {
  std::vector<uint32_t> of;     // each point's lake, numbered from 1; 0: none
  std::vector<uint32_t> sizes;  // sizes[k - 1]: the points of lake k

  uint32_t Largest() const {
    return sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
  }
  // The number of the largest lake; 0 with none.
  uint32_t LargestNumber() const {
    return sizes.empty() ? 0
                         : static_cast<uint32_t>(std::max_element(sizes.begin(), sizes.end()) -
                                                 sizes.begin()) +
                               1;
  }
};

inline Lakes FindLakes(const Drainage& drainage) {
  const WrappedGrid& grid = drainage.flood.grid;
  const uint8_t* code = drainage.flood.flow.Data();
  Lakes lakes{std::vector<uint32_t>(drainage.flood.flow.Count(), 0), {}};
  std::vector<uint32_t> stack;
  for (uint32_t y = 0; y < grid.Rows(); ++y) {
    for (uint32_t x = 0; x < grid.Columns(); ++x) {
      const uint32_t p = x + y * grid.Width();
      if ((code[p] & kLake) == 0 || lakes.of[p] != 0) continue;
      lakes.sizes.push_back(0);
      const uint32_t id = static_cast<uint32_t>(lakes.sizes.size());
      lakes.of[p] = id;
      stack.push_back(p);
      while (!stack.empty()) {
        const uint32_t q = stack.back();
        stack.pop_back();
        ++lakes.sizes.back();
        uint32_t n[8];
        grid.Gather(q, n);
        for (uint32_t r : n) {
          if (r != WrappedGrid::kNone && (code[r] & kLake) != 0 && lakes.of[r] == 0) {
            lakes.of[r] = id;
            stack.push_back(r);
          }
        }
      }
    }
  }
  return lakes;
}

// The largest lake of `after` that overlaps lake `number` of `before`, in points; 0 if none does.
inline uint32_t LakeLeft(const Lakes& before, uint32_t number, const Lakes& after) {
  uint32_t left = 0;
  for (size_t p = 0; p < before.of.size(); ++p) {
    if (before.of[p] == number && after.of[p] != 0)
      left = std::max(left, after.sizes[after.of[p] - 1]);
  }
  return left;
}

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_LAKES_H_
