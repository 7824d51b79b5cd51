#include "core/row_bands.h"

#include <algorithm>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#include "core/interrupts.h"

namespace zelvo {

void ForRowBands(uint32_t rows, unsigned threads, uint32_t minimumRows,
                 const std::function<void(uint32_t first, uint32_t end)>& work) {
  const uint32_t most = std::max<uint32_t>(1, rows / std::max<uint32_t>(1, minimumRows));
  const uint32_t bands = std::max<uint32_t>(1, std::min<uint32_t>(threads, most));
  if (bands == 1) {
    if (rows > 0) work(0, rows);
    return;
  }
  // Room for every band up front: once a thread runs, growing either list must not throw.
  std::vector<std::thread> helpers;
  std::vector<uint32_t> leftOver;
  try {
    helpers.reserve(bands);
    leftOver.reserve(bands);
  } catch (const std::bad_alloc&) {
    work(0, rows);  // no memory for the lists: every band on this thread
    return;
  }
  const auto bandStart = [&](uint32_t band) {
    return static_cast<uint32_t>(uint64_t{rows} * band / bands);
  };
  {
    const InterruptsBlocked forTheHelpers;
    for (uint32_t band = 1; band < bands; ++band) {
      try {
        helpers.emplace_back(work, bandStart(band), bandStart(band + 1));
      } catch (const std::exception&) {
        // No thread to be had (std::system_error), or no memory for one (std::bad_alloc).
        leftOver.push_back(band);
      }
    }
  }
  work(0, bandStart(1));
  for (const uint32_t band : leftOver) work(bandStart(band), bandStart(band + 1));
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace zelvo
