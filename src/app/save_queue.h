// Writing files in the background: the run makes each file's picture on its own thread, in file
// order, and hands the writing (the costly part, the compression) to this queue, which runs up to
// a limit of saves at once on threads of their own while the run goes on with the next file or
// map. Results come back in the order the files were handed in, so failures are reported in file
// order whatever order the saves finish in.
#ifndef ZELVO_APP_SAVE_QUEUE_H_
#define ZELVO_APP_SAVE_QUEUE_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace zelvo {

class SaveQueue {
 public:
  // Writes one file; returns false with the reason in *error. It owns what it writes (the picture)
  // and is destroyed as soon as it has run, so that memory is given back when the file is done.
  using Save = std::function<bool(std::string* error)>;
  // Receives each file's outcome, in the order the files were added.
  using Report = std::function<void(const std::wstring& name, const std::string* failure)>;

  // At most `limit` saves run at once. With a limit of 1 each save runs on the calling thread,
  // inside Add, exactly as a program without threads would. REQUIRES: limit >= 1.
  explicit SaveQueue(unsigned limit);
  SaveQueue(const SaveQueue&) = delete;
  SaveQueue& operator=(const SaveQueue&) = delete;
  // Waits for every save still running.
  ~SaveQueue();

  // Waits until fewer than `limit` saves are running: call it before making the next picture,
  // so that no more than `limit` pictures are held at a time.
  void WaitForRoom();

  // Waits until no save is running, so that all the memory they held is back.
  void WaitUntilIdle();

  // Starts `save` for the file `name`. When no thread can be had it runs on the calling thread.
  void Add(const std::wstring& name, Save save);

  // Records a file that failed before its save could start (no memory for its picture).
  void AddFailure(const std::wstring& name, const std::string& reason);

  // Passes the finished files at the front of the order to `report` and forgets them, stopping
  // at the first one that is still running; with `waitForAll`, waits until every file is done.
  void Collect(bool waitForAll, const Report& report);

 private:
  struct Entry;
  void Finish(Entry& entry, bool ok, std::string reason);

  const unsigned limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned running_ = 0;
  std::deque<std::shared_ptr<Entry>> entries_;  // in the order added
};

// The number of saves a run lets run at once by default: one per processor the process may run
// on, at least 1 and at most kMaxParallelSaves.
inline constexpr unsigned kMaxParallelSaves = 4;
unsigned DefaultParallelSaves();

}  // namespace zelvo

#endif  // ZELVO_APP_SAVE_QUEUE_H_
