#include "core/live_status.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

#include "core/interrupts.h"

namespace zelvo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUndecided = -2;

struct Status {
  std::atomic<int> fd{kUndecided};  // where the line goes, negative for nowhere
  std::chrono::milliseconds firstDraw{250};
  std::chrono::milliseconds interval{100};
  std::mutex mutex;  // guards the rest, and every write of the line
  std::condition_variable wake;
  int active = 0;       // files being encoded
  uint64_t period = 0;  // one more each time `active` rises from or falls to 0
  Clock::time_point start;
  size_t shownLength = 0;  // characters of the line on the terminal, 0 when none is shown
  bool lineClean = true;   // whether the terminal's cursor is at the start of an empty line
  std::thread drawer;
};

// Never destroyed: a drawer still running at exit must not meet a destroyed state. Made in
// static storage, not on the heap: a failure for want of memory is reported through here.
Status& State() {
  alignas(Status) static unsigned char storage[sizeof(Status)];
  static Status* status = new (storage) Status;
  return *status;
}

// The descriptor of standard error when it is a terminal, decided once; negative otherwise.
int Descriptor(Status& s) {
  int fd = s.fd.load(std::memory_order_acquire);
  if (fd == kUndecided) {
    const int decided = isatty(2) ? 2 : -1;
    s.fd.compare_exchange_strong(fd, decided, std::memory_order_acq_rel);
    fd = s.fd.load(std::memory_order_acquire);
  }
  return fd;
}

// Writes all of `text`, retrying after signals; a failure only costs the status line.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// The line is short and built on the stack: drawing allocates nothing, so it cannot fail for
// want of memory while a large map is encoded.
constexpr size_t kLineCapacity = 80;

// Blanks the shown line with spaces and leaves the cursor at its start: this needs no terminal
// escape sequences. REQUIRES: s.mutex held.
void Erase(Status& s) {
  if (s.shownLength == 0) return;
  char blank[kLineCapacity + 2];
  std::memset(blank, ' ', sizeof(blank));
  blank[0] = blank[s.shownLength + 1] = '\r';
  WriteAll(s.fd.load(), std::string_view(blank, s.shownLength + 2));
  s.shownLength = 0;
}

// Draws the line, padded to cover a longer one drawn before. REQUIRES: s.mutex held.
void Draw(Status& s) {
  const long long tenths =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.start).count() / 100;
  char files[32] = "";
  if (s.active > 1) std::snprintf(files, sizeof(files), " %d files", s.active);
  char line[kLineCapacity + 1];
  const int written = std::snprintf(line, sizeof(line), "\rzelvo: compressing%s, %lld.%lld s",
                                    files, tenths / 10, tenths % 10);
  // The characters shown after the carriage return (snprintf cut any excess), then blanks over
  // the rest of a longer line drawn before.
  size_t length = std::min<size_t>(std::max(written, 1), kLineCapacity) - 1;
  if (length < s.shownLength) {
    std::memset(line + 1 + length, ' ', s.shownLength - length);
    length = s.shownLength;
  }
  const std::string_view text(line, length + 1);
  WriteAll(s.fd.load(), text);
  s.shownLength = length;
}

// The drawer of one period: draws on time until the period ends.
void RunDrawer(uint64_t period) {
  Status& s = State();
  std::unique_lock<std::mutex> lock(s.mutex);
  Clock::time_point next = s.start + s.firstDraw;
  while (!s.wake.wait_until(lock, next, [&] { return s.period != period; })) {
    if (s.lineClean) Draw(s);
    next = std::max(next + s.interval, Clock::now());  // late: no burst of drawings
  }
}

}  // namespace

void LiveStatusBegin() {
  Status& s = State();
  if (Descriptor(s) < 0) return;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.active++ > 0) return;
  ++s.period;
  s.start = Clock::now();
  try {
    const InterruptsBlocked forTheDrawer;
    s.drawer = std::thread(RunDrawer, s.period);
  } catch (const std::exception&) {
    // No thread to be had: the file is encoded all the same, without the status.
  }
}

void LiveStatusEnd() {
  Status& s = State();
  if (Descriptor(s) < 0) return;
  std::thread finished;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (--s.active > 0) return;
    ++s.period;
    Erase(s);
    finished = std::move(s.drawer);
  }
  s.wake.notify_all();
  if (finished.joinable()) finished.join();
}

LiveStatusPause::LiveStatusPause(bool toTerminal, std::string_view text) {
  Status& s = State();
  if (!toTerminal || text.empty() || Descriptor(s) < 0) return;
  lock_ = std::unique_lock<std::mutex>(s.mutex);
  endsLine_ = text.back() == '\n';
  Erase(s);
}

LiveStatusPause::~LiveStatusPause() {
  if (lock_.owns_lock()) State().lineClean = endsLine_;
}

void LiveStatusUseDescriptor(int fd, std::chrono::milliseconds firstDraw,
                             std::chrono::milliseconds interval) {
  Status& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.fd.store(fd < 0 ? -1 : fd);
  s.firstDraw = firstDraw;
  s.interval = interval;
  s.shownLength = 0;
  s.lineClean = true;
}

}  // namespace zelvo
