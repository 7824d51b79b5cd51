// The signals that end a run early (SIGINT, SIGTERM, SIGHUP and SIGQUIT on POSIX systems), and a
// scope that keeps them from the threads the program starts: an interrupt is then always handled
// on the main thread, never on a helper that has only begun to exist.
#ifndef ZELVO_CORE_INTERRUPTS_H_
#define ZELVO_CORE_INTERRUPTS_H_

#include <span>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <signal.h>
#endif

namespace zelvo {

// The interrupts, each of which the program ends on without leaving a temporary file.
std::span<const int> InterruptSignals();

// While one exists, the interrupts are blocked on the thread that made it; a thread started
// meanwhile inherits the mask and keeps them blocked for its whole life. Does nothing where
// there are no POSIX signals.
class InterruptsBlocked {
 public:
  InterruptsBlocked();
  ~InterruptsBlocked();
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

 private:
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
  sigset_t saved_;
#endif
};

}  // namespace zelvo

#endif  // ZELVO_CORE_INTERRUPTS_H_
