#include "app/save_queue.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <exception>
#include <new>
#include <thread>

#include "app/run_options.h"
#include "core/interrupts.h"
#include "core/pending_files.h"

namespace zelvo {

static_assert(kMaxThreads <= kMaxPendingFiles,
              "each file written at once holds one of the pending files' slots");

namespace {

// Reasons that need no memory: they are given where memory may be what ran out.
constexpr char kNoMemory[] = "not enough memory to write the file";
constexpr char kUnknownFailure[] = "an unknown failure";

}  // namespace

struct SaveQueue::Entry {
  std::wstring name;
  Save save;             // until its last attempt has run
  std::thread thread;    // joined when the entry is collected
  bool crowded = false;  // another save ran beside it
  bool done = false;
  bool placed = true;  // in the order: false for a save started ahead, until it is placed
  bool ok = false;
  std::string reason;
  const char* fixedReason = nullptr;  // the reason, when it is one of the texts above

  // Runs the save once. Nothing escapes, and a lack of memory is recorded without memory.
  void Attempt() noexcept {
    reason.clear();
    fixedReason = nullptr;
    ok = false;
    try {
      ok = save(&reason);
    } catch (const std::bad_alloc&) {
      fixedReason = kNoMemory;
    } catch (const std::exception& e) {
      try {
        reason = e.what();
      } catch (...) {
        fixedReason = kNoMemory;
      }
    } catch (...) {
      fixedReason = kUnknownFailure;
    }
  }
};

SaveQueue::SaveQueue(unsigned limit) : limit_(limit < 1 ? 1 : limit) {}

SaveQueue::~SaveQueue() {
  Collect(true, [](const std::wstring&, bool, std::string_view) {});
}

bool SaveQueue::Room() const { return running_ < limit_ && waiting_ == 0 && !retrying_; }

void SaveQueue::WaitForRoom() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return Room(); });
}

bool SaveQueue::HasRoom() {
  std::lock_guard<std::mutex> lock(mutex_);
  return limit_ > 1 && Room();
}

void SaveQueue::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return running_ == 0; });
}

void SaveQueue::Run(Entry& entry) {
  entry.Attempt();
  if (!entry.ok) {
    // Add marks entries crowded under the lock, while this save may be running.
    std::unique_lock<std::mutex> lock(mutex_);
    if (entry.crowded) {
      ++waiting_;
      changed_.notify_all();
      // Every save still running waits to be tried again: one at a time, they run alone.
      changed_.wait(lock, [this] { return running_ == waiting_ && !retrying_; });
      --waiting_;
      retrying_ = true;
      lock.unlock();
      entry.Attempt();
      lock.lock();
      retrying_ = false;
    }
  }
  entry.save = nullptr;  // the picture goes now, before there is room for the next one
  Finish(entry);
}

void SaveQueue::Finish(Entry& entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  entry.done = true;
  --running_;
  changed_.notify_all();
}

void SaveQueue::Count(const std::shared_ptr<Entry>& entry) {
  (entry->placed ? entries_ : ahead_).push_back(entry);
  if (++running_ > 1) {
    for (const std::shared_ptr<Entry>& other : entries_) other->crowded |= !other->done;
    for (const std::shared_ptr<Entry>& other : ahead_) other->crowded |= !other->done;
  }
}

void SaveQueue::Start(const std::shared_ptr<Entry>& entry) {
  if (limit_ > 1) {
    try {
      // The entry outlives the thread: it is collected only once the thread is joined.
      const InterruptsBlocked forTheThread;
      entry->thread = std::thread([this, job = entry.get()] { Run(*job); });
      return;
    } catch (...) {
      // No thread to be had (a process limit, no memory): write it here instead.
    }
  }
  Run(*entry);
}

void SaveQueue::Add(const std::wstring& name, Save save) {
  // All the entry needs is had before it counts: a failure here leaves the queue as it was.
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->save = std::move(save);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return Room(); });
    Count(entry);
  }
  Start(entry);
}

SaveQueue::Ahead SaveQueue::StartAhead(const std::wstring& name, Save save) {
  if (limit_ <= 1) return nullptr;
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->save = std::move(save);
  entry->placed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Room()) return nullptr;
    Count(entry);
  }
  Start(entry);
  return entry;
}

void SaveQueue::Place(const Ahead& ahead) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t at = 0; at < ahead_.size(); ++at) {
    if (ahead_[at] != ahead) continue;
    // Added to the order before it leaves the saves started ahead: if that throws, the queue is
    // as it was.
    entries_.push_back(ahead_[at]);
    ahead_.erase(ahead_.begin() + static_cast<ptrdiff_t>(at));
    entries_.back()->placed = true;
    return;
  }
}

void SaveQueue::AddFailure(const std::wstring& name, const std::string& reason) {
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->reason = reason;
  entry->done = true;
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.push_back(std::move(entry));
}

void SaveQueue::Collect(bool waitForAll, const Report& report) {
  for (;;) {
    std::shared_ptr<Entry> front;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (entries_.empty() && waitForAll && !ahead_.empty()) {
        // Saves started ahead and never placed: last, in the order they were started. Moved
        // one at a time, so that nothing is lost if the order cannot grow.
        entries_.push_back(ahead_.front());
        ahead_.pop_front();
      }
      if (entries_.empty()) return;
      if (waitForAll) changed_.wait(lock, [this] { return entries_.front()->done; });
      if (!entries_.front()->done) return;
      front = std::move(entries_.front());
      entries_.pop_front();
    }
    if (front->thread.joinable()) front->thread.join();
    report(front->name, front->ok,
           front->fixedReason != nullptr ? std::string_view(front->fixedReason) : front->reason);
  }
}

unsigned DefaultParallelSaves() {
  // The processors this process may run on (a container or `taskset` may allow fewer than the
  // machine has), else those of the machine.
  unsigned processors = std::thread::hardware_concurrency();
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    processors = static_cast<unsigned>(CPU_COUNT(&allowed));
  }
#endif
  if (processors < 1) return 1;
  return processors < kMaxParallelSaves ? processors : kMaxParallelSaves;
}

}  // namespace zelvo
