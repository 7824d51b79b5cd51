#include "core/live_status.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/terminal.h"

namespace zelvo {
namespace {

using std::chrono::milliseconds;

// The status drawn into a pipe, quickly, as if it were a terminal.
class LiveStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    // Room for everything a test draws, read only at its end: a full pipe would block a drawing.
    fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
    LiveStatusUseDescriptor(fds_[1], milliseconds(0), milliseconds(5));
  }
  void TearDown() override {
    LiveStatusUseDescriptor(-1, milliseconds(0), milliseconds(5));
    close(fds_[0]);
    close(fds_[1]);
  }
  // Everything written so far, from the start.
  const std::string& Written() {
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof(buffer))) > 0) written_.append(buffer, n);
    return written_;
  }
  // Waits up to ten seconds for the terminal to show a line that begins with `start`.
  bool WaitForLine(const std::string& start) {
    for (int i = 0; i < 2000; ++i) {
      if (testing::Screen(Written()).rfind(start, 0) == 0) return true;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return false;
  }
  int fds_[2] = {-1, -1};
  std::string written_;
};

// Only the text before the elapsed seconds is compared: the seconds keep changing.
TEST_F(LiveStatusTest, CountsTheFilesAndIsErasedWhenTheLastEnds) {
  LiveStatusBegin();
  EXPECT_TRUE(WaitForLine("zelvo: compressing, ")) << Written();
  LiveStatusBegin();
  EXPECT_TRUE(WaitForLine("zelvo: compressing 2 files, ")) << Written();
  LiveStatusEnd();
  EXPECT_TRUE(WaitForLine("zelvo: compressing, ")) << Written();
  LiveStatusEnd();
  EXPECT_EQ(testing::Screen(Written()), "") << Written();  // erased before End returned
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(testing::Screen(Written()), "") << "drawn after the end: " << Written();
  // A new period starts its own line.
  LiveStatusScope again;
  EXPECT_TRUE(WaitForLine("zelvo: compressing, ")) << Written();
}

// Text for the same terminal erases the line, and the line waits for a line end before it is
// drawn again, so that it never overwrites the start of a line.
TEST_F(LiveStatusTest, StandsAsideForOtherText) {
  const LiveStatusScope status;
  ASSERT_TRUE(WaitForLine("zelvo: compressing, ")) << Written();
  { const LiveStatusPause pause(true, "Building heightmap"); }
  EXPECT_EQ(testing::Screen(Written()), "");
  const size_t erased = Written().size();
  std::this_thread::sleep_for(milliseconds(40));
  EXPECT_EQ(Written().size(), erased) << "drawn over a started line: " << Written();
  { const LiveStatusPause pause(true, "...\n"); }
  EXPECT_TRUE(WaitForLine("zelvo: compressing, ")) << Written();
  { const LiveStatusPause pause(false, "text for elsewhere"); }
  EXPECT_NE(testing::Screen(Written()), "");
}

// Encodes on several threads at once, as a run with concurrent files does: the count stays right
// and the last end leaves a blank line.
TEST_F(LiveStatusTest, ThreadsBeginAndEndTogether) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        const LiveStatusScope status;
        if (i % 50 == 0) std::this_thread::sleep_for(milliseconds(10));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(testing::Screen(Written()), "") << Written();
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(testing::Screen(Written()), "") << "drawn after the end: " << Written();
}

}  // namespace
}  // namespace zelvo
