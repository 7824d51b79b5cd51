#include "app/save_queue.h"

#include <system_error>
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
  // ran it, so the memory of a finished picture is back before the next one is made.
  auto run = [this, entry](Save job) {
    std::string reason;
    const bool ok = job(&reason);
    job = nullptr;
    Finish(*entry, ok, std::move(reason));
  };
  if (limit_ > 1) {
    try {
      entry->thread = std::thread(run, std::move(save));
      return;
    } catch (const std::system_error&) {
      // No thread to be had (a process limit, no memory): write it here instead.
    }
  }
  run(std::move(save));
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
  const unsigned processors = std::thread::hardware_concurrency();
  if (processors < 1) return 1;
  return processors < kMaxParallelSaves ? processors : kMaxParallelSaves;
}

}  // namespace zelvo
