#include "app/save_queue.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <new>
#include <stdexcept>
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
    return [this](const std::wstring& name, bool written, std::string_view reason) {
      names.push_back(name);
      failures.push_back(written ? "" : std::string(reason));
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

// A save started ahead runs at once but is reported in the place it is put in: the files before it
// first, and not before it is placed, unless the queue is emptied, which reports it last. None
// starts ahead without room, nor on a queue that saves on the calling thread.
TEST(SaveQueueTest, SavesStartedAheadAreReportedWherePlaced) {
  const auto written = [](std::string*) { return true; };
  for (const bool placed : {true, false}) {
    Outcomes outcomes;
    std::atomic<bool> ran{false};
    SaveQueue queue(2);
    const SaveQueue::Ahead ahead = queue.StartAhead(L"c", [&](std::string* error) {
      ran = true;
      *error = "disk full";
      return false;
    });
    ASSERT_NE(ahead, nullptr);
    queue.Add(L"a", written);
    queue.AddFailure(L"b", "no memory");
    queue.WaitUntilIdle();
    EXPECT_TRUE(ran.load());
    queue.Collect(false, outcomes.Recorder());
    EXPECT_EQ(outcomes.names, (std::vector<std::wstring>{L"a", L"b"})) << placed;
    if (placed) {
      queue.Place(ahead);
      queue.Add(L"d", written);
    }
    queue.Collect(true, outcomes.Recorder());
    EXPECT_EQ(outcomes.names, placed ? (std::vector<std::wstring>{L"a", L"b", L"c", L"d"})
                                     : (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(outcomes.failures.back(), placed ? "" : "disk full");
  }
  std::atomic<bool> release{false};
  SaveQueue full(2);
  full.Add(L"a", [&](std::string*) {
    while (!release.load()) std::this_thread::yield();
    return true;
  });
  full.Add(L"b", [&](std::string*) {
    while (!release.load()) std::this_thread::yield();
    return true;
  });
  EXPECT_FALSE(full.HasRoom());
  EXPECT_EQ(full.StartAhead(L"c", written), nullptr);
  release = true;
  SaveQueue one(1);
  EXPECT_FALSE(one.HasRoom());
  EXPECT_EQ(one.StartAhead(L"a", written), nullptr);
}

// No more saves run at once than the limit, and each save's belongings are gone by the time
// there is room for the next one, so the pictures held at a time are bounded.
TEST(SaveQueueTest, BoundsTheSavesAndPicturesHeldAtOnce) {
  for (unsigned limit : {1u, 2u, 3u}) {
    for (bool waitFirst : {true, false}) {
      std::atomic<int> running{0}, most{0}, alive{0}, mostAlive{0};
      SaveQueue queue(limit);
      for (int file = 0; file < 12; ++file) {
        if (waitFirst) queue.WaitForRoom();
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
        queue.Collect(false, [](const std::wstring&, bool, std::string_view) {});
      }
      queue.Collect(true, [](const std::wstring&, bool, std::string_view) {});
      // Add waits for room itself, whether or not the caller waited before making the picture.
      EXPECT_LE(most.load(), static_cast<int>(limit)) << limit << waitFirst;
      EXPECT_LE(mostAlive.load(), static_cast<int>(limit) + 1) << limit << waitFirst;
      EXPECT_EQ(alive.load(), 0) << limit << waitFirst;
    }
  }
}

// A save that fails while another runs beside it may have lacked what the other held (memory,
// descriptors): it is tried again alone once the other is done, and that outcome is reported.
// A save that fails alone, or with a limit of one, is not tried again.
TEST(SaveQueueTest, AFailureBesideOthersIsTriedAgainAlone) {
  for (unsigned limit : {1u, 3u}) {
    std::atomic<int> running{0}, attempts{0}, refusals{0};
    std::atomic<bool> started{false};
    Outcomes outcomes;
    {
      SaveQueue queue(limit);
      queue.Add(L"long", [&](std::string*) {
        ++running;
        for (int spin = 0; spin < 1000 && !started.load(); ++spin) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --running;
        return true;
      });
      // On a thread, the long save is under way before the next one starts.
      while (limit > 1 && running.load() == 0) std::this_thread::yield();
      queue.Add(L"needs it alone", [&](std::string* error) {
        ++attempts;
        started = true;
        if (running.load() == 0) return true;
        *error = "busy";
        return false;
      });
      queue.Collect(true, outcomes.Recorder());
      queue.Add(L"refused", [&](std::string* error) {
        ++refusals;
        *error = "refused";
        return false;
      });
      queue.Collect(true, outcomes.Recorder());
    }
    EXPECT_EQ(outcomes.names, (std::vector<std::wstring>{L"long", L"needs it alone", L"refused"}))
        << limit;
    EXPECT_EQ(outcomes.failures, (std::vector<std::string>{"", "", "refused"})) << limit;
    EXPECT_EQ(attempts.load(), limit == 1 ? 1 : 2) << limit;
    EXPECT_EQ(refusals.load(), 1) << limit;
  }
}

// Whatever a save throws on its thread is a failure of that file, never the end of the process.
TEST(SaveQueueTest, WhateverASaveThrowsIsAFailure) {
  Outcomes outcomes;
  {
    SaveQueue queue(2);
    queue.Add(L"a", [](std::string*) -> bool { throw std::runtime_error("disk on fire"); });
    queue.Add(L"b", [](std::string*) -> bool { throw 42; });
    queue.Add(L"c", [](std::string*) -> bool { throw std::bad_alloc(); });
    queue.Collect(true, outcomes.Recorder());
  }
  EXPECT_EQ(outcomes.failures, (std::vector<std::string>{"disk on fire", "an unknown failure",
                                                         "not enough memory to write the file"}));
}

// A save's thread never takes an interrupt: it is handled on the thread that runs the queue.
TEST(SaveQueueTest, SaveThreadsKeepInterruptsBlocked) {
  // The test's own process may have been started with them blocked: unblocked here, for the test.
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &interrupts, &before);
  std::atomic<bool> blocked{false};
  SaveQueue queue(2);
  queue.Add(L"a", [&](std::string*) {
    sigset_t current;
    pthread_sigmask(SIG_BLOCK, nullptr, &current);
    blocked = sigismember(&current, SIGINT) == 1 && sigismember(&current, SIGTERM) == 1;
    return true;
  });
  queue.Collect(true, Outcomes().Recorder());
  EXPECT_TRUE(blocked);
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGINT), 0);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TEST(SaveQueueTest, ALimitOfOneSavesOnTheCallingThread) {
  SaveQueue queue(1);
  std::thread::id ran;
  queue.Add(L"x", [&](std::string*) { return ran = std::this_thread::get_id(), true; });
  EXPECT_EQ(ran, std::this_thread::get_id());
}

// Where no thread can be started (a process limit), each file is written on the calling thread,
// and its outcome is reported as usual; a save that throws is a failure, not the end of the run.
TEST(SaveQueueTest, NoThreadToBeHadAndSavesThatThrow) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A user with no room for another process or thread: the limit does not bind root.
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0 || setuid(65534) != 0) _exit(2);
    Outcomes outcomes;
    std::thread::id ran;
    {
      SaveQueue queue(4);
      queue.Add(L"a", [&](std::string*) { return ran = std::this_thread::get_id(), true; });
      queue.Add(L"b", [](std::string*) -> bool { throw std::bad_alloc(); });
      queue.Collect(true, outcomes.Recorder());
    }
    const bool good =
        ran == std::this_thread::get_id() &&
        outcomes.names == std::vector<std::wstring>{L"a", L"b"} &&
        outcomes.failures == std::vector<std::string>{"", "not enough memory to write the file"};
    _exit(good ? 0 : 1);
  }
  // A queue that loses track of a save waits for it forever: give up after half a minute.
  int status = 0;
  pid_t ended = 0;
  for (int tenth = 0; tenth < 300 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++tenth) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the queue never finished";
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot limit a user's processes here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A process allowed on one processor (a container's cpuset, taskset) writes one file at a time.
TEST(SaveQueueTest, DefaultFollowsTheProcessorsAllowed) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof(saved), &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  const unsigned alone = DefaultParallelSaves();
  ASSERT_EQ(sched_setaffinity(0, sizeof(saved), &saved), 0);
  EXPECT_EQ(alone, 1u);
  EXPECT_EQ(DefaultParallelSaves(),
            std::min<unsigned>(static_cast<unsigned>(CPU_COUNT(&saved)), kMaxParallelSaves));
}

}  // namespace
}  // namespace zelvo
