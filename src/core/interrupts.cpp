/*
 * Blocks the interrupt signals on the calling thread while an InterruptsBlocked lives, saving the
 * earlier mask and restoring it on destruction; without POSIX signals the list is empty and both
 * do nothing.
 */
#include "core/interrupts.h"

namespace zelvo {

#if defined(__unix__) && !defined(__EMSCRIPTEN__)

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

std::span<const int> InterruptSignals() { return kInterrupts; }

InterruptsBlocked::InterruptsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : kInterrupts) sigaddset(&set, signal_number);
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

// The whole saved mask is put back, so an interrupt that was already blocked before the scope
// stays blocked.
InterruptsBlocked::~InterruptsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

#else

std::span<const int> InterruptSignals() { return {}; }
InterruptsBlocked::InterruptsBlocked() {}
InterruptsBlocked::~InterruptsBlocked() {}

#endif

}  // namespace zelvo
