#include "core/pending_files.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace zelvo {

namespace {

// A slot holds a name only once a file of that name has been created by this process (never
// before: a name that exists already may be another's file). The handler reads only slots whose
// name is complete: the name is written first and the state published after it, release order.
enum SlotState : int {
  kFree,      // unused
  kTaken,     // held by an open file that has no name yet
  kRecorded,  // holds the name of a file this process created
  kRemoving,  // the handler is removing its file; never reused
};

struct Slot {
  std::atomic<int> state{kFree};
  char name[kMaxPendingName];
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");

Slot g_slots[kMaxPendingFiles];

// Creations under way, and whether the handler has begun removing: a creation either sees that
// the removal has begun and does not create, or is counted, and the handler waits for it to
// record its name before it removes the pending files.
std::atomic<int> g_creating{0};
std::atomic<bool> g_removing{false};

}  // namespace

bool PendingSlot::Take() {
  for (int i = 0; i < kMaxPendingFiles; ++i) {
    int expected = kFree;
    if (g_slots[i].state.compare_exchange_strong(expected, kTaken)) {
      index_ = i;
      return true;
    }
  }
  return false;
}

void PendingSlot::Record(const char* name) {
  std::memcpy(g_slots[index_].name, name, std::strlen(name) + 1);
  g_slots[index_].state.store(kRecorded, std::memory_order_release);
}

void PendingSlot::Free() {
  if (index_ < 0) return;
  // A slot the handler is removing stays with it.
  int expected = kRecorded;
  if (!g_slots[index_].state.compare_exchange_strong(expected, kFree) && expected == kTaken) {
    g_slots[index_].state.store(kFree);
  }
  index_ = -1;
}

PendingSlot::CreationScope::CreationScope() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &saved_);
  g_creating.fetch_add(1);
  if (g_removing.load()) {
    // The process is ending by a signal, handled on another thread: nothing may be created any
    // more, and a failure reported now would only be noise before the end. Wait for it.
    g_creating.fetch_sub(1);
    for (;;) pause();
  }
}

PendingSlot::CreationScope::~CreationScope() {
  g_creating.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void RemovePendingFiles() {
  g_removing.store(true);
  // A creation takes microseconds; a second is for a thread that is not being scheduled.
  for (int waited = 0; g_creating.load() != 0 && waited < 1000; ++waited) {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  for (Slot& slot : g_slots) {
    int expected = kRecorded;
    if (slot.state.compare_exchange_strong(expected, kRemoving, std::memory_order_acq_rel)) {
      unlink(slot.name);
    }
  }
}

}  // namespace zelvo
