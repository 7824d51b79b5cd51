// Writing files in the background: the run makes each file's picture on its own thread, in file
// order, and hands the writing (the costly part, the compression) to this queue, which runs up to
// a limit of saves at once on threads of their own while the run goes on with the next file or
// map. Results come back in the order the files were handed in, so failures are reported in file
// order whatever order the saves finish in.
//
// A save that fails while others run beside it is tried again once it can run alone, and only
// that outcome is reported: the others may have held the memory or the descriptors it lacked. So
// more threads never fail a file that one thread writes.
//
// The queue is used from one thread, the one that owns it: Add, AddFailure, WaitForRoom,
// WaitUntilIdle and Collect are never called from two threads at once, nor from a save.
#ifndef ZELVO_APP_SAVE_QUEUE_H_
#define ZELVO_APP_SAVE_QUEUE_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zelvo {

class SaveQueue {
 public:
  // Writes one file; returns false with the reason in *error. It owns what it writes (the picture)
  // and is destroyed as soon as its last attempt has run, so that memory is given back when the
  // file is done. It may be run twice (see above), and may throw: std::bad_alloc is a failure for
  // want of memory, anything else a failure too.
  using Save = std::function<bool(std::string* error)>;
  // Receives each file's outcome, in the order the files were added: whether it was written, and
  // if not, why.
  using Report =
      std::function<void(const std::wstring& name, bool written, std::string_view reason)>;

  // At most `limit` saves run at once. With a limit of 1 each save runs on the calling thread,
  // inside Add, exactly as a program without threads would. REQUIRES: limit >= 1.
  explicit SaveQueue(unsigned limit);
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;
  // Waits for every save still running.
  ~SaveQueue();

  // Waits until a save may start. Add waits for this itself; calling it before making the next
  // picture keeps one picture fewer in memory.
  void WaitForRoom();

  // Whether a save may start now, without waiting.
  bool HasRoom();

  // Waits until no save is running, so that all the memory they held is back.
  void WaitUntilIdle();

  // Waits for room, then starts `save` for the file `name`. When no thread can be had it runs on
  // the calling thread. Throws std::bad_alloc, leaving the queue as it was, when there is no
  // memory to record the file.
  void Add(const std::wstring& name, Save save);

  // A save started ahead of its turn, with StartAhead, to be placed in the order with Place.
  using Ahead = std::shared_ptr<const void>;

  // Starts `save` for the file `name` now, on a thread of its own, if a save may start now and
  // saves run on threads (a limit above 1); else returns null and starts nothing. Its outcome is
  // reported in the order once Place puts it there: a file made before the files that come before
  // it (while the run works on something else) is reported in its turn. Throws std::bad_alloc,
  // leaving the queue as it was, when there is no memory to record the file.
  Ahead StartAhead(const std::wstring& name, Save save);

  // Puts a save started ahead at the end of the order, as if it were added now.
  // REQUIRES: `ahead` from this queue's StartAhead, placed once.
  void Place(const Ahead& ahead);

  // Records a file that failed before its save could start (no memory for its picture). Throws
  // std::bad_alloc, leaving the queue as it was, when there is no memory to record it.
  void AddFailure(const std::wstring& name, const std::string& reason);

  // Passes the finished files at the front of the order to `report` and forgets them, stopping
  // at the first one that is still running (saves started ahead count from when they are placed);
  // with `waitForAll`, waits until every file is done, the saves started ahead and never placed
  // reported last.
  void Collect(bool waitForAll, const Report& report);

 private:
  struct Entry;
  bool Room() const;
  // Counts the entry, under the lock, as added at the end of the order and running.
  void Count(const std::shared_ptr<Entry>& entry);
  void Start(const std::shared_ptr<Entry>& entry);
  void Run(Entry& entry);
  void Finish(Entry& entry);

  const unsigned limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Saves started and not finished; of these, the ones waiting to be tried again alone, and
  // whether one is being tried again now. No save starts while any waits or is tried again.
  unsigned running_ = 0;
  unsigned waiting_ = 0;
  bool retrying_ = false;
  std::deque<std::shared_ptr<Entry>> entries_;  // in the order added
  std::deque<std::shared_ptr<Entry>> ahead_;    // started ahead and not yet placed
};

// The number of saves a run lets run at once by default: one per processor the process may run
// on, at least 1 and at most kMaxParallelSaves (more rarely pays: the disk is shared).
inline constexpr unsigned kMaxParallelSaves = 4;
unsigned DefaultParallelSaves();

}  // namespace zelvo

#endif  // ZELVO_APP_SAVE_QUEUE_H_
