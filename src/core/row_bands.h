// Work split over rows: a range of rows cut into fixed, contiguous bands, one thread a band. Each
// band's work must read only what no other band writes, so that the result is the same for any
// number of threads and any scheduling.
#ifndef ZELVO_CORE_ROW_BANDS_H_
#define ZELVO_CORE_ROW_BANDS_H_

#include <cstdint>
#include <functional>

namespace zelvo {

// Runs work(first, end) for consecutive bands covering rows [0, rows), on up to `threads`
// threads (this one included), and returns when all are done. Bands have at least
// `minimumRows` rows, so small grids stay on this thread. A thread that cannot be started
// leaves its band to this thread.
void ForRowBands(uint32_t rows, unsigned threads, uint32_t minimumRows,
                 const std::function<void(uint32_t first, uint32_t end)>& work);

}  // namespace zelvo

#endif  // ZELVO_CORE_ROW_BANDS_H_
