// The temporary files this process is writing, for a signal handler that must remove them before
// the process ends. A file takes a slot when it is opened, records its name in it once the file
// exists, and frees the slot when it is renamed into place or removed. The handler removes every
// recorded file and keeps new ones from being created; it allocates nothing and takes no lock.
//
// At most kMaxPendingFiles files are pending at once: every file written at the same time needs a
// slot, so the number of files a run may write at once (its /threads maximum) must not exceed it.
#ifndef ZELVO_CORE_PENDING_FILES_H_
#define ZELVO_CORE_PENDING_FILES_H_

#include <signal.h>

#include <cerrno>
#include <cstddef>

namespace zelvo {

inline constexpr int kMaxPendingFiles = 64;

// The longest name a slot holds, its terminating zero included.
inline constexpr size_t kMaxPendingName = 4096;

// One file's slot among the pending ones. Not copyable; frees its slot when destroyed.
class PendingSlot {
 public:
  PendingSlot() = default;
  PendingSlot(const PendingSlot&) = delete;
  PendingSlot& operator=(const PendingSlot&) = delete;
  ~PendingSlot() { Free(); }

  // Takes a free slot. Returns false when all kMaxPendingFiles are taken.
  bool Take();

  // Calls create(name), which makes the file `name` and returns whether it did, with errno set
  // when it did not; once it did, records the name, so that the handler removes the file from
  // then on. Signals are blocked on this thread meanwhile, and a handler running on another
  // thread waits for it: no file is created that the handler does not see. When the handler has
  // begun, waits for the process to end instead. Returns create's result, errno kept.
  // REQUIRES: a slot was taken and holds no name; strlen(name) < kMaxPendingName.
  template <typename Make>
  bool Create(const char* name, Make create) {
    const CreationScope scope;
    const bool created = create(name);
    const int error = errno;
    if (created) Record(name);
    errno = error;
    return created;
  }

  // The file is renamed or removed: the slot is free again. Does nothing without a slot.
  void Free();

 private:
  // Blocks signals on this thread and counts a creation under way.
  class CreationScope {
   public:
    CreationScope();
    ~CreationScope();
    CreationScope(const CreationScope&) = delete;
    CreationScope& operator=(const CreationScope&) = delete;

   private:
    sigset_t saved_;
  };
  void Record(const char* name);

  int index_ = -1;
};

// Removes every recorded file and keeps new ones from being created: for a signal handler about
// to end the process. Async-signal-safe.
void RemovePendingFiles();

}  // namespace zelvo

#endif  // ZELVO_CORE_PENDING_FILES_H_
