// A live status line on standard error while files are encoded, so that a long compression shows
// signs of life: "zelvo: compressing, 2.4 s", or "zelvo: compressing 2 files, 2.4 s" while
// several are encoded at once. It is drawn a quarter of a second after the first file begins,
// redrawn every tenth of a second, and erased as soon as the last file is done.
//
// It is shown only when standard error is a terminal. Otherwise every call returns at once and no
// thread is started. Nothing goes to standard output. All functions are thread-safe.
#ifndef ZELVO_CORE_LIVE_STATUS_H_
#define ZELVO_CORE_LIVE_STATUS_H_

#include <chrono>
#include <mutex>
#include <string_view>

namespace zelvo {

// One more file being encoded; the line shows while at least one is.
void LiveStatusBegin();

// That file is done. Once none is left the line is erased before this returns.
// REQUIRES: matches an earlier LiveStatusBegin.
void LiveStatusEnd();

// Begins in its constructor and ends in its destructor.
class LiveStatusScope {
 public:
  LiveStatusScope() { LiveStatusBegin(); }
  ~LiveStatusScope() { LiveStatusEnd(); }
  LiveStatusScope(const LiveStatusScope&) = delete;
  LiveStatusScope& operator=(const LiveStatusScope&) = delete;
};

// Keeps the status line out of the way of other text written to the same terminal: erases a
// shown line and draws nothing until it is destroyed. `text` is what is written meanwhile; the
// line is drawn again only once a text has ended its line, so that it never overwrites the
// beginning of a line. Does nothing when `toTerminal` is false.
class LiveStatusPause {
 public:
  LiveStatusPause(bool toTerminal, std::string_view text);
  ~LiveStatusPause();
  LiveStatusPause(const LiveStatusPause&) = delete;
  LiveStatusPause& operator=(const LiveStatusPause&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
  bool endsLine_ = false;
};

// Draws on `fd` (tests) as on a terminal, or on nothing when fd is negative, with the given
// delay before the first drawing and between drawings. REQUIRES: no file is being encoded.
void LiveStatusUseDescriptor(int fd, std::chrono::milliseconds firstDraw,
                             std::chrono::milliseconds interval);

}  // namespace zelvo

#endif  // ZELVO_CORE_LIVE_STATUS_H_
