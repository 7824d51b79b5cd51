#include "app/save_queue.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <exception>
#include <new>
#include <thread>

namespace zelvo {

struct SaveQueue::Entry {
  std::wstring name;
  bool done = false;
  bool ok = false;
  std::string reason;
  std::thread thread;  // joined when the entry is collected
};

SaveQueue::SaveQueue(unsigned limit) : limit_(limit < 1 ? 1 : limit) {}

SaveQueue::~SaveQueue() {
  Collect(true, [](const std::wstring&, const std::string*) {});
}

void SaveQueue::WaitForRoom() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return running_ < limit_; });
}

void SaveQueue::WaitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return running_ == 0; });
}

void SaveQueue::Finish(Entry& entry, bool ok, std::string reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  entry.ok = ok;
  entry.reason = std::move(reason);
  entry.done = true;
  --running_;
  changed_.notify_all();
}

void SaveQueue::Add(const std::wstring& name, Save save) {
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(entry);
    ++running_;
  }
  // The save and what it owns are destroyed before the entry counts as done, on the thread that
  // ran it, so the memory of a finished picture is back before the next one is made. The thread
  // gets a second handle on the job, so that a thread that cannot be started leaves the job here,
  // to be run on this thread.
  auto job = std::make_shared<Save>(std::move(save));
  auto run = [this, entry](std::shared_ptr<Save> job) {
    std::string reason;
    bool ok = false;
    try {
      ok = (*job)(&reason);
    } catch (const std::bad_alloc&) {
      reason = "not enough memory to write the file";
    } catch (const std::exception& e) {
      reason = e.what();
    }
    *job = nullptr;  // the picture goes now, whoever else still holds the job
    Finish(*entry, ok, std::move(reason));
  };
  if (limit_ > 1) {
    try {
      entry->thread = std::thread(run, job);
      return;
    } catch (const std::exception&) {
      // No thread to be had (a process limit, no memory): write it here instead.
    }
  }
  run(std::move(job));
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
      if (entries_.empty()) return;
      if (waitForAll) changed_.wait(lock, [this] { return entries_.front()->done; });
      if (!entries_.front()->done) return;
      front = std::move(entries_.front());
      entries_.pop_front();
    }
    if (front->thread.joinable()) front->thread.join();
    report(front->name, front->ok ? nullptr : &front->reason);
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
