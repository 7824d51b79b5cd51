#include "core/output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"

namespace zelvo {
namespace {

namespace fs = std::filesystem;

// Every test runs with both kinds of file: unnamed where the system allows it, and named (what a
// file system without unnamed files gets).
class OutputFileTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam() && !folder_.AllowsUnnamedFiles()) {
      GTEST_SKIP() << "the temporary folder's file system makes no unnamed files";
    }
    UseUnnamedOutputFiles(GetParam());
  }
  void TearDown() override { UseUnnamedOutputFiles(true); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Contents(const std::string& name) const { return folder_.Contents(name); }
  size_t Entries() const { return folder_.Names().size(); }

  testing::TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, OutputFileTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Unnamed" : "Named";
                         });

TEST_P(OutputFileTest, FinalNameAppearsOnlyOnCommit) {
  const std::string path = Path("map.png");
  { std::ofstream(path) << "old"; }
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, &error)) << error;
  std::fputs("new", file.Stream());
  std::fflush(file.Stream());
  EXPECT_EQ(Contents("map.png"), "old");
  // An unnamed file is nowhere in the folder: a process killed now leaves nothing.
  EXPECT_EQ(file.TemporaryPath().empty(), GetParam());
  EXPECT_EQ(Entries(), GetParam() ? 1u : 2u);
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(Contents("map.png"), "new");
  EXPECT_EQ(Entries(), 1u);
}

TEST_P(OutputFileTest, AbandonLeavesNothing) {
  const std::string path = Path("map.png");
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, &error)) << error;
    std::fputs("partial", file.Stream());
  }  // going out of scope without Commit
  EXPECT_EQ(Entries(), 0u);
}

TEST_P(OutputFileTest, FailuresNameTheReasonAndLeaveNothing) {
  std::string error;
  OutputFile missing;
  EXPECT_FALSE(missing.Open(Path("no-such-folder/map.png"), &error));
  EXPECT_EQ(error, "No such file or directory");

  // A folder already has the final name: the rename is refused.
  fs::create_directory(Path("map.png"));
  OutputFile file;
  ASSERT_TRUE(file.Open(Path("map.png"), &error)) << error;
  std::fputs("data", file.Stream());
  EXPECT_FALSE(file.Commit(&error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_EQ(Entries(), 1u);
  EXPECT_TRUE(fs::is_directory(Path("map.png")));
}

// Temporary files that killed runs with this process id left behind (the id repeats in
// containers) neither block the file nor are touched.
TEST_P(OutputFileTest, StaleTemporaryFilesOfTheSameProcessId) {
  const std::string base = Path("map.png") + "." + std::to_string(getpid());
  std::vector<std::string> stale = {base + ".tmp"};
  for (int i = 1; i <= 200; ++i) stale.push_back(base + "." + std::to_string(i) + ".tmp");
  for (const std::string& name : stale) std::ofstream(name) << "stale";
  OutputFile file;
  std::string error;
  ASSERT_TRUE(file.Open(Path("map.png"), &error)) << error;
  std::fputs("new", file.Stream());
  ASSERT_TRUE(file.Commit(&error)) << error;
  EXPECT_EQ(Contents("map.png"), "new");
  EXPECT_EQ(Entries(), stale.size() + 1);
}

// What the signal handler does, in a child process that then ends: every pending file goes,
// however many are open; files of other runs and the ones already committed stay.
TEST_P(OutputFileTest, InterruptRemovesEveryPendingFile) {
  const std::string stale = Path("map.png") + ".1.tmp";
  std::ofstream(stale) << "another run's";
  const pid_t child = fork();
  if (child == 0) {
    std::string error;
    OutputFile done;
    if (!done.Open(Path("done.png"), &error)) _exit(2);
    std::fputs("done", done.Stream());
    if (!done.Commit(&error)) _exit(3);
    OutputFile pending[3];
    for (int i = 0; i < 3; ++i) {
      if (!pending[i].Open(Path("map" + std::to_string(i) + ".png"), &error)) _exit(4);
      std::fputs("partial", pending[i].Stream());
      std::fflush(pending[i].Stream());
    }
    RemovePendingFiles();
    _exit(0);  // as the handler does: no destructors
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder_.Names(), (std::set<std::string>{"done.png", "map.png.1.tmp"}));
}

// Every file gives its slot among the pending ones back, whether it is committed, abandoned or
// refused its name: a run writes many more files than there are slots.
TEST_P(OutputFileTest, EveryFileGivesItsSlotBack) {
  fs::create_directory(Path("taken"));
  for (int i = 0; i < 3 * kMaxPendingFiles; ++i) {
    const std::string name = i % 3 == 2 ? "taken" : "file" + std::to_string(i);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(Path(name), &error)) << i << ": " << error;
    std::fputs("data", file.Stream());
    if (i % 3 == 0) {
      file.Abandon();
    } else {
      EXPECT_EQ(file.Commit(&error), name != "taken") << i;
    }
  }
  EXPECT_EQ(Entries(), size_t{kMaxPendingFiles} + 1);
}

// The reason of a failed write is the system's, even when the write failed long before the
// commit and other calls have changed errno since.
TEST_P(OutputFileTest, CommitGivesTheReasonOfTheFirstFailedWrite) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    OutputFile file;
    std::string error;
    if (!file.Open(Path("big"), &error)) _exit(3);
    const std::string bytes(100000, 'x');
    std::fwrite(bytes.data(), 1, bytes.size(), file.Stream());
    errno = 0;
    const bool committed = file.Commit(&error);
    _exit(!committed && error == "File too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Entries(), 0u);
}

// Files written side by side on several threads, as concurrent encodes do.
TEST_P(OutputFileTest, ManyFilesOnManyThreads) {
  constexpr int kThreads = 4, kFiles = 10;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int f = 0; f < kFiles; ++f) {
        const std::string name = std::to_string(t) + "-" + std::to_string(f);
        OutputFile file;
        std::string error;
        if (!file.Open(Path(name), &error)) {
          ++failures[t];
          continue;
        }
        std::fputs(name.c_str(), file.Stream());
        if (!file.Commit(&error)) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  ASSERT_EQ(Entries(), size_t{kThreads * kFiles});
  EXPECT_EQ(Contents("3-9"), "3-9");
}

}  // namespace
}  // namespace zelvo
