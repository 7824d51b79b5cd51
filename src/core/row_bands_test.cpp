/*
 * Checks that ForRowBands runs the expected number of bands and covers each row exactly once,
 * across thread counts, minimum band sizes and zero rows.
 */
#include "core/row_bands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace zelvo {

TEST(RowBandsTest, EveryRowOnceInFixedBands) {
  static const struct {
    uint32_t rows;
    unsigned threads;
    uint32_t minimum;
    size_t bands;
  } cases[] = {
      {100, 1, 1, 1}, {100, 2, 1, 2}, {100, 3, 10, 3}, {100, 8, 40, 2},
      {7, 4, 8, 1},   {0, 4, 1, 0},   {5, 16, 1, 5},
  };
  for (const auto& c : cases) {
    // The counters are atomic because bands run on helper threads at the same time.
    std::vector<std::atomic<int>> seen(c.rows);
    std::atomic<size_t> bands{0};
    ForRowBands(c.rows, c.threads, c.minimum, [&](uint32_t first, uint32_t end) {
      ++bands;
      for (uint32_t y = first; y < end; ++y) ++seen[y];
    });
    // For {100, 8, 40, 2}, 100 / 40 allows 2 bands, and min(8, 2) gives 2; with 0 rows the single
    // band runs nothing, so the count is 0.
    EXPECT_EQ(bands, c.bands) << c.rows << " rows, " << c.threads << " threads";
    for (uint32_t y = 0; y < c.rows; ++y) EXPECT_EQ(seen[y], 1) << y;
  }
}

}  // namespace zelvo
