#include "core/interrupts.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>

#include "core/row_bands.h"

namespace zelvo {
namespace {

// Whether every interrupt is blocked on the calling thread.
bool InterruptsBlockedHere() {
  sigset_t current;
  pthread_sigmask(SIG_BLOCK, nullptr, &current);
  for (const int signal_number : InterruptSignals()) {
    if (sigismember(&current, signal_number) != 1) return false;
  }
  return true;
}

// A band's helper thread never takes an interrupt (which would then be handled on a thread that
// may have only begun to exist); the thread that started it gets its own mask back.
TEST(InterruptsTest, HelperThreadsKeepThemBlocked) {
  ASSERT_EQ(InterruptSignals().size(), 4u);
  // The test's own process may have been started with them blocked: unblocked here, for the test.
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  for (const int signal_number : InterruptSignals()) sigaddset(&interrupts, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &interrupts, &before);
  ASSERT_FALSE(InterruptsBlockedHere());
  std::atomic<int> helpersBlocked{0}, helpers{0};
  const pthread_t self = pthread_self();
  ForRowBands(8, 4, 1, [&](uint32_t, uint32_t) {
    if (pthread_equal(pthread_self(), self)) return;
    ++helpers;
    helpersBlocked += InterruptsBlockedHere();
  });
  EXPECT_EQ(helpers, 3);
  EXPECT_EQ(helpersBlocked, 3);
  EXPECT_FALSE(InterruptsBlockedHere());
  {
    const InterruptsBlocked scope;
    EXPECT_TRUE(InterruptsBlockedHere());
  }
  EXPECT_FALSE(InterruptsBlockedHere());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
}  // namespace zelvo
