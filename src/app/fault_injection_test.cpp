// The promise of every run, checked the way SQLite checks itself: each allocation of a small
// batch that writes every kind of file is made to fail in turn (alone, and for every third one
// with every later one too), with one and with four save threads, and with one save thread,
// where strace can inject errors, each write, fsync, lseek, rename and linkat fails once.
// Every run must end by itself, with status 0 and every file byte-identical to an undisturbed
// run, or with status 1, a message on standard error, every file that is there byte-identical
// and no temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/run_binary.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name: bytes

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Files Snapshot(const fs::path& folder) {
  Files files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = Read(entry.path());
  }
  return files;
}

// One run of the binary under a fault: its environment and the command it runs under.
struct Trial {
  std::string label;  // how a problem names it: "allocation 57 on, 4 threads"
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // NAME=value, added to the test's own
  std::vector<std::string> wrapper;
};

// How a trial ended, and where its files are.
struct Ended {
  fs::path folder;
  std::string err;
  int status = -1;
  int signal = 0;
  bool hung = false;
};

// Runs the trials a few at a time, each in a folder of its own under `root`, and passes each
// to `judge` as it ends.
class Runner {
 public:
  explicit Runner(fs::path root) : root_(std::move(root)) {}

  template <typename Judge>
  void Run(const std::vector<Trial>& trials, Judge judge) {
    const unsigned jobs = std::max(2u, std::thread::hardware_concurrency());
    struct Live {
      pid_t pid;
      size_t trial;
      std::chrono::steady_clock::time_point start;
    };
    std::vector<Live> live;
    size_t next = 0;
    while (next < trials.size() || !live.empty()) {
      while (next < trials.size() && live.size() < jobs) {
        live.push_back({Start(trials[next], next), next, std::chrono::steady_clock::now()});
        ++next;
      }
      bool reaped = false;
      for (size_t i = 0; i < live.size(); ++i) {
        int status = 0;
        Ended ended;
        const pid_t done = waitpid(live[i].pid, &status, WNOHANG);
        if (done == 0) {
          // A run of this batch takes a fraction of a second: one a minute long has hung.
          if (std::chrono::steady_clock::now() - live[i].start < std::chrono::seconds(60)) continue;
          kill(live[i].pid, SIGKILL);
          waitpid(live[i].pid, &status, 0);
          ended.hung = true;
        }
        ended.folder = Folder(live[i].trial);
        ended.err = Read(ErrFile(live[i].trial));
        if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
        judge(trials[live[i].trial], ended);
        fs::remove_all(ended.folder);
        fs::remove(ErrFile(live[i].trial));
        live.erase(live.begin() + static_cast<long>(i));
        --i;
        reaped = true;
      }
      if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  fs::path Folder(size_t trial) const { return root_ / ("run" + std::to_string(trial)); }
  fs::path ErrFile(size_t trial) const { return root_ / ("err" + std::to_string(trial)); }

 private:
  pid_t Start(const Trial& trial, size_t index) {
    const fs::path folder = Folder(index);
    fs::create_directories(folder);
    const std::string err = ErrFile(index).string();
    // Everything the child needs is made before the fork.
    std::vector<std::string> environment = trial.environment;
    for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0), dup2(null, 1), dup2(errFd, 2);
      environ = envp.data();
      testing::ExecBinary(trial.wrapper, trial.arguments);
    }
    return pid;
  }

  fs::path root_;
};

// What is wrong with how a trial ended, or "" when it kept the promise.
std::string Problem(const Ended& ended, const Files& undisturbed) {
  if (ended.hung) return "did not end";
  if (ended.signal != 0) return "ended by signal " + std::to_string(ended.signal);
  const Files files = Snapshot(ended.folder);
  if (ended.status == 0) return files == undisturbed ? "" : "status 0 with files that differ";
  if (ended.status != 1) return "status " + std::to_string(ended.status);
  if (ended.err.empty()) return "status 1 without a message";
  for (const auto& [name, bytes] : files) {
    const auto expected = undisturbed.find(name);
    if (expected == undisturbed.end()) return "left \"" + name + "\"";
    if (expected->second != bytes) return "wrong \"" + name + "\"";
  }
  return "";
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(ZELVO_EMULATOR)
    GTEST_SKIP() << "under the emulator, the allocations and calls seen are its own";
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator cannot be replaced by a preloaded one";
#endif
    // Thousands of small files, each synced: a folder in memory where there is one.
    std::string base = (fs::exists("/dev/shm") && access("/dev/shm", W_OK) == 0)
                           ? "/dev/shm"
                           : fs::temp_directory_path().string();
    base += "/zelvo-faults-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    root_ = base;
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  // The batch with `threads` save threads: maps of 13 x 9 points whose pictures all differ upside
  // down, so that a flipped file shows, written as every kind of file between the two batches.
  // One thread (the batch the system calls fail in): a map's every file, shaded, coloured by a
  // ramp, with rivers. Four: eroded islands with the 16-bit heightmap, their climate's files and
  // a contact sheet of them shaded and coloured by biome.
  struct Batch {
    std::vector<std::string> arguments;
    size_t files;  // that an undisturbed run writes
  };
  static Batch BatchOf(int threads) {
    std::vector<std::string> arguments = {
        "/seed=3",     "/width=3", "/height=2", "/sectionsize=4",
        "/multiple=2", "/raw",     "/float",    "/threads=" + std::to_string(threads)};
    const std::vector<std::string> more =
        threads == 1
            ? std::vector<std::string>{"/hillshade", "/shade", "/ramp=desert",
                                       "/rivers=2",  "/exr",   "/mesh"}
            : std::vector<std::string>{"/bits=16", "/erode",   "/island", "/sheet", "/heightmap",
                                       "/shade",   "/climate", "/biomes", "/splat"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return {arguments, threads == 1 ? size_t{2 * 8} : size_t{2 * 7 + 1}};
  }

  // Runs the trials and reports each problem; returns the number of problem runs.
  int RunAll(const std::vector<Trial>& trials, const Files& undisturbed) {
    int problems = 0;
    Runner(root_ / "trials").Run(trials, [&](const Trial& trial, const Ended& ended) {
      const std::string problem = Problem(ended, undisturbed);
      if (problem.empty()) return;
      ++problems;
      ADD_FAILURE() << trial.label << ": " << problem << "\n" << ended.err.substr(0, 400);
    });
    return problems;
  }

  // An undisturbed run: its files, and the count of its allocations when `countFile` is given.
  Files Undisturbed(const Trial& trial) {
    Files files;
    Runner(root_ / "undisturbed").Run({trial}, [&](const Trial&, const Ended& ended) {
      EXPECT_EQ(ended.status, 0) << trial.label << "\n" << ended.err;
      EXPECT_EQ(ended.err, "") << trial.label;
      files = Snapshot(ended.folder);
    });
    return files;
  }

  fs::path root_;
};

TEST_F(FaultInjectionTest, EveryAllocationFails) {
  int runs = 0, problems = 0;
  std::string points;
  for (int threads : {1, 4}) {
    const Batch batch = BatchOf(threads);
    const std::vector<std::string>& arguments = batch.arguments;
    const std::string countFile = (root_ / "count").string();
    const Trial plain{"undisturbed",
                      arguments,
                      {"LD_PRELOAD=" ZELVO_FAILING_MALLOC, "ZELVO_MALLOC_COUNT=" + countFile},
                      {}};
    const Files undisturbed = Undisturbed(plain);
    ASSERT_EQ(undisturbed.size(), batch.files);
    const int count = std::atoi(Read(countFile).c_str());
    ASSERT_GT(count, 100) << "the preloaded library counted no allocations";
    // Threads interleave their allocations differently from run to run: a few more points.
    const int last = count + count / 10;
    std::vector<Trial> trials;
    for (int n = 1; n <= last; ++n) {
      for (const char* mode : {"", "+"}) {
        // Every allocation from the n-th on: sampled, every third n, for time.
        if (mode[0] == '+' && n % 3 != 1) continue;
        trials.push_back(
            {"allocation " + std::to_string(n) + (mode[0] ? " on" : " alone") + ", " +
                 std::to_string(threads) + " threads",
             arguments,
             {"LD_PRELOAD=" ZELVO_FAILING_MALLOC, "ZELVO_FAIL_MALLOC=" + std::to_string(n) + mode},
             {}});
      }
    }
    runs += static_cast<int>(trials.size());
    problems += RunAll(trials, undisturbed);
    points += (points.empty() ? "" : ", ") + std::to_string(count) + " with " +
              std::to_string(threads) + (threads == 1 ? " thread" : " threads");
  }
  std::cout << "allocation failures: " << runs << " runs, allocation points " << points << ", "
            << problems << " problem runs\n";
}

TEST_F(FaultInjectionTest, EverySystemCallFailsOnce) {
  if (std::system("strace -o /dev/null -e inject=write:error=EIO:when=1000 true >/dev/null 2>&1") !=
      0) {
    GTEST_SKIP() << "strace cannot inject errors here";
  }
  static const struct {
    const char* call;
    const char* error;
  } calls[] = {{"write", "ENOSPC"},
               {"fsync", "EIO"},
               {"lseek", "EIO"},
               {"rename", "EIO"},
               {"linkat", "EIO"}};
  // One save thread: strace counts each thread's calls apart, and this counts them all.
  const std::vector<std::string> arguments = BatchOf(1).arguments;
  const Files undisturbed = Undisturbed({"undisturbed", arguments, {}, {}});
  // How often each call is made.
  const std::string trace = (root_ / "trace").string();
  std::string traced;
  for (const auto& c : calls) traced += std::string(traced.empty() ? "" : ",") + c.call;
  Undisturbed(
      {"traced", arguments, {}, {"strace", "-f", "-qq", "-o", trace, "-e", "trace=" + traced}});
  std::map<std::string, int> made;
  {
    std::istringstream lines(Read(trace));
    for (std::string line; std::getline(lines, line);) {
      // "1234  write(3, ..." : each line begins with the thread's id, padded.
      line.erase(0, line.find_first_not_of("0123456789 "));
      made[line.substr(0, line.find('('))]++;
    }
  }
  std::vector<Trial> trials;
  std::string counts;
  for (const auto& c : calls) {
    EXPECT_GT(made[c.call], 0) << c.call;
    counts += (counts.empty() ? "" : ", ") + std::to_string(made[c.call]) + " " + c.call;
    for (int k = 1; k <= made[c.call]; ++k) {
      trials.push_back(
          {std::string(c.call) + " " + std::to_string(k) + " fails with " + c.error,
           arguments,
           {},
           {"strace", "-f", "-qq", "-o", "/dev/null", "-e", std::string("trace=") + c.call, "-e",
            std::string("inject=") + c.call + ":error=" + c.error + ":when=" + std::to_string(k)}});
    }
  }
  const int problems = RunAll(trials, undisturbed);
  std::cout << "system call failures: " << trials.size() << " runs (" << counts << "), " << problems
            << " problem runs\n";
}

}  // namespace
}  // namespace zelvo
