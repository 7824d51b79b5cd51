#include "app/save_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zelvo {
namespace {

// What a run sees of its files: names and failures, in the order reported.
struct Outcomes {
  std::vector<std::wstring> names;
  std::vector<std::string> failures;  // "" for a file that was written
  SaveQueue::Report Recorder() {
    return [this](const std::wstring& name, const std::string* failure) {
      names.push_back(name);
      failures.push_back(failure != nullptr ? *failure : "");
    };
  }
};

// Later files finish first; the report still comes in the order the files were added, with
// failures (also those that never started) in their place.
TEST(SaveQueueTest, ReportsInFileOrderWhateverOrderSavesFinish) {
  std::atomic<int> finished{0};
  Outcomes outcomes;
  {
    SaveQueue queue(3);
    // The first save waits until the two after it are done.
    queue.Add(L"a", [&](std::string* error) {
      while (finished.load() < 2) std::this_thread::yield();
      *error = "disk full";
      return false;
    });
    queue.Add(L"b", [&](std::string*) { return ++finished, true; });
    queue.AddFailure(L"c", "no memory");
    queue.Add(L"d", [&](std::string*) { return ++finished, true; });
    queue.Collect(false, outcomes.Recorder());  // "a" may still run: nothing can be reported yet
    EXPECT_TRUE(outcomes.names.size() == 0 || outcomes.names.size() == 4);
    queue.Collect(true, outcomes.Recorder());
  }
  EXPECT_EQ(outcomes.names, (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
  EXPECT_EQ(outcomes.failures, (std::vector<std::string>{"disk full", "", "no memory", ""}));
}

// No more saves run at once than the limit, and each save's belongings are gone by the time
// there is room for the next one, so the pictures held at a time are bounded.
TEST(SaveQueueTest, BoundsTheSavesAndPicturesHeldAtOnce) {
  for (unsigned limit : {1u, 2u, 3u}) {
    std::atomic<int> running{0}, most{0}, alive{0}, mostAlive{0};
    SaveQueue queue(limit);
    for (int file = 0; file < 12; ++file) {
      queue.WaitForRoom();
      // The picture: counted while it exists.
      auto picture = std::shared_ptr<int>(new int(++alive), [&](int* p) { --alive, delete p; });
      mostAlive = std::max(mostAlive.load(), alive.load());
      queue.Add(L"f", [&, picture](std::string*) {
        const int now = ++running;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        for (int spin = 0; spin < 2000; ++spin) std::this_thread::yield();
        --running;
        return true;
      });
      queue.Collect(false, [](const std::wstring&, const std::string*) {});
    }
    queue.Collect(true, [](const std::wstring&, const std::string*) {});
    EXPECT_LE(most.load(), static_cast<int>(limit)) << limit;
    EXPECT_LE(mostAlive.load(), static_cast<int>(limit) + 1) << limit;  // + the one being made
    EXPECT_EQ(alive.load(), 0) << limit;
  }
}

TEST(SaveQueueTest, ALimitOfOneSavesOnTheCallingThread) {
  SaveQueue queue(1);
  std::thread::id ran;
  queue.Add(L"x", [&](std::string*) { return ran = std::this_thread::get_id(), true; });
  EXPECT_EQ(ran, std::this_thread::get_id());
}

}  // namespace
}  // namespace zelvo
