#include "core/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "testing/terminal.h"

namespace zelvo {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    if (fds_[0] >= 0) close(fds_[0]);
    close(fds_[1]);
    ConsoleUseDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
  }
  std::string ReadAvailable() {
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof(buffer))) > 0) text.append(buffer, n);
    return text;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(ConsoleTest, PipeGetsWholeLines) {
  ConsoleUseDescriptor(fds_[1]);
  ConsoleWrite("Generating");
  ConsoleWrite(".");
  ConsoleWrite(".");
  EXPECT_EQ(ReadAvailable(), "") << "dots are held until the line ends";
  ConsoleWrite("\n");
  EXPECT_EQ(ReadAvailable(), "Generating..\n");
  ConsoleWrite("Colourising.");
  ConsoleFlush();
  EXPECT_EQ(ReadAvailable(), "Colourising.");
}

TEST_F(ConsoleTest, ClosedPipeDropsTheRest) {
  std::signal(SIGPIPE, SIG_IGN);
  ConsoleUseDescriptor(fds_[1]);
  close(fds_[0]);
  fds_[0] = -1;
  ConsoleWrite("Generating\n");
  EXPECT_TRUE(ConsoleLost());
  ConsoleWrite("more\n");  // no crash, no retry
  EXPECT_TRUE(ConsoleLost());
}

TEST_F(ConsoleTest, FullDeviceDropsTheRest) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ConsoleUseDescriptor(full);
  ConsoleWrite("Compressing...\n");
  EXPECT_TRUE(ConsoleLost());
  close(full);
}

// An output that another program set not to block, full when the console writes: the console
// waits for the reader instead of taking the output for lost.
TEST_F(ConsoleTest, FullNonBlockingOutputIsWaitedFor) {
  for (bool socket : {false, true}) {
    int ends[2];
    ASSERT_EQ(socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::string expected;
    const std::string filler(4096, '#');
    ssize_t n;
    while ((n = write(ends[1], filler.data(), filler.size())) > 0) expected.append(filler, 0, n);
    ASSERT_EQ(errno, EAGAIN) << socket;
    std::string received;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      char buffer[4096];
      ssize_t got;
      while ((got = read(ends[0], buffer, sizeof(buffer))) > 0) received.append(buffer, got);
    });
    ConsoleUseDescriptor(ends[1]);
    for (int i = 0; i < 2000; ++i) {
      const std::string line = "Compressing " + std::to_string(i) + "...\n";
      ConsoleWrite(line);
      expected += line;
    }
    ConsoleFlush();
    EXPECT_FALSE(ConsoleLost()) << socket;
    ConsoleUseDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(received.size(), expected.size()) << socket;
    EXPECT_TRUE(received == expected) << socket;
  }
}

// Why the output was lost, for the message of a run whose output is its product.
TEST_F(ConsoleTest, LostReasonIsTheSystemsWords) {
  ConsoleUseDescriptor(fds_[1]);
  EXPECT_EQ(ConsoleLostReason(), "");
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  ConsoleUseDescriptor(full);
  ConsoleWrite("Compressing...\n");
  EXPECT_EQ(ConsoleLostReason(), "No space left on device");
  close(full);
}

// On a terminal every write shows at once, so that the dots of a long row appear as they are
// made; the terminal is detected on the descriptor given, not assumed from standard output.
TEST(ConsoleTerminalTest, EveryWriteShowsAtOnce) {
  testing::PseudoTerminal pty;
  ASSERT_TRUE(testing::OpenPseudoTerminal(&pty));
  const int master = pty.terminal, terminal = pty.device;

  // What the terminal has received within a second.
  const auto received = [&] {
    std::string text;
    pollfd ready{master, POLLIN, 0};
    char buffer[256];
    while (poll(&ready, 1, text.empty() ? 1000 : 0) == 1) {
      const ssize_t n = read(master, buffer, sizeof(buffer));
      if (n <= 0) break;
      text.append(buffer, n);
    }
    return text;
  };

  ConsoleUseDescriptor(terminal);
  for (const char* text : {"Colourising", ".", ".", "\n", "Compressing..."}) {
    ConsoleWrite(text);
    EXPECT_EQ(received(), text) << "not shown when written";
  }
  EXPECT_FALSE(ConsoleLost());

  ConsoleUseDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace zelvo
