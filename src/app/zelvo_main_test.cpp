// End-to-end tests of what the program says besides its maps: the help and the version, the
// pointer to the help after a rejected argument, the warnings about misread arguments, and the
// live status on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/run_binary.h"

namespace zelvo {
namespace {

using testing::Result;
using testing::Tiny;

class ZelvoMainTest : public testing::BinaryTest {};

std::string Show(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += a + " ";
  return text;
}

TEST_F(ZelvoMainTest, HelpAndVersionWinOverTheRest) {
  const std::string usage = Run({"/?"}).out;
  ASSERT_EQ(usage.substr(0, 15), "\nUsage: Zelvo\n ");  // its exact bytes are tested elsewhere
  const std::string version = std::string("zelvo ") + ZELVO_VERSION + "\n";
  enum Shows { kHelp, kUsage, kVersion };
  static const struct {
    std::vector<std::string> arguments;
    Shows shows;
  } cases[] = {
      {{"--help"}, kHelp},
      {{"-help"}, kHelp},
      {{"-h"}, kHelp},
      {{"/H"}, kHelp},
      {{"--HELP"}, kHelp},
      {{"/width=0", "--help"}, kHelp},  // a rejected argument does not count
      {{"-h", "/bogus", "/seed=3"}, kHelp},
      {{"help", "/seed=x", "-h"}, kHelp},  // no warnings either
      {{"--version", "--help"}, kHelp},
      {{"--help", "/?"}, kUsage},  // "/?" still shows exactly the usage text
      {{"/?", "--version"}, kUsage},
      {{"--version"}, kVersion},
      {{"/seed=1", "-VERSION", "/width=0"}, kVersion},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.arguments);
    const std::string name = Show(c.arguments);
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "") << name;
    switch (c.shows) {
      case kHelp:
        ASSERT_GT(r.out.size(), usage.size()) << name;
        EXPECT_EQ(r.out.substr(0, usage.size()), usage) << name;
        for (const char* part : {"\n /bits=8 ", "\n /raw ", "\n /float ", "\n /compression=1 ",
                                 "\n /threads=4 ", "\n --help, -h ", "\n --version ",
                                 "\nExit status:\n", "\n 2  an argument was rejected\n",
                                 " Heightmap.png\"", " Heightmap.raw\"", " Heights.tif\""}) {
          EXPECT_NE(r.out.find(part), std::string::npos) << name << part;
        }
        break;
      case kUsage:
        EXPECT_EQ(r.out, usage) << name;
        break;
      case kVersion:
        EXPECT_EQ(r.out, version) << name;
        break;
    }
  }
  EXPECT_TRUE(Files().empty());
  EXPECT_NE(std::string(ZELVO_VERSION).find('.'), std::string::npos);
}

TEST_F(ZelvoMainTest, RejectedArgumentPointsToTheHelp) {
  for (const char* argument : {"--wrap", "/width=0", "-v", "---help"}) {
    const Result r = Run({"/seed=x", "y", argument});  // misread before: the rejection alone
    EXPECT_EQ(r.out, std::string("Invalid argument: ") + argument + "\n");
    EXPECT_EQ(r.err, "zelvo: see 'zelvo --help' for the options\n") << argument;
    EXPECT_EQ(r.status, 2) << argument;
  }
  EXPECT_TRUE(Files().empty());
}

// An option that says what it takes gives that line between the rejection and the pointer to
// the help, and nothing is written.
TEST_F(ZelvoMainTest, RejectedValueSaysWhatTheOptionTakes) {
  const std::string takes =
      "zelvo: /levels takes full, or A:B with two numbers (the heights of the lowest and the "
      "highest level), for example /levels=-1:1.5\n";
  const std::string order = "zelvo: /levels=A:B needs A below B\n";
  const struct {
    const char* argument;
    const std::string& reason;
  } cases[] = {
      {"/levels=", takes},    {"/levels=1:1", order},   {"/levels=2:1", order},
      {"/levels=a:b", takes}, {"/LEVELS=full2", takes},
  };
  for (const auto& c : cases) {
    const Result r = Run({"/seed=1", c.argument, "/levels=full"});
    EXPECT_EQ(r.out, std::string("Invalid argument: ") + c.argument + "\n");
    EXPECT_EQ(r.err, c.reason + "zelvo: see 'zelvo --help' for the options\n") << c.argument;
    EXPECT_EQ(r.status, 2) << c.argument;
  }
  EXPECT_TRUE(Files().empty());
}

// Each case runs twice, as typed and as the run reads it: the warnings differ, standard output
// and the files do not.
TEST_F(ZelvoMainTest, WarningsLeaveTheRunUnchanged) {
  static const struct {
    std::vector<std::string> typed;
    std::vector<std::string> read;
    std::string err;
  } cases[] = {
      {{"/seed=3x"},
       {"/seed=3"},
       "zelvo: warning: \"/seed=3x\" is read as /seed=3: its value is not wholly a number\n"},
      {{"-SEED=abc"},
       {"/seed=0"},
       "zelvo: warning: \"-SEED=abc\" is read as -SEED=0: its value is not wholly a number\n"},
      {{"/seed=2", "/roughness=0,6"},
       {"/seed=2", "/roughness=0"},
       "zelvo: warning: \"/roughness=0,6\" is read as /roughness=0.00: its value is not wholly "
       "a number\n"},
      {{"/seed=2", "/waterlevel=.125.5"},
       {"/seed=2", "/waterlevel=0.125"},
       "zelvo: warning: \"/waterlevel=.125.5\" is read as /waterlevel=0.13: its value is not "
       "wholly a number\n"},
      {{"/seed=2", "/multiple=2x"},
       {"/seed=2", "/multiple=2"},
       "zelvo: warning: \"/multiple=2x\" is read as /multiple=2: its value is not wholly a "
       "number\n"},
      {{"/seed=4", "seed=3"},
       {"/seed=4"},
       "zelvo: warning: ignored \"seed=3\", which is not an option; did you mean /seed=3?\n"},
      {{"/seed=4", "help"},
       {"/seed=4"},
       "zelvo: warning: ignored \"help\", which is not an option; did you mean --help?\n"},
      {{"/seed=4", "\xE2\x80\x94wrap"},
       {"/seed=4"},
       "zelvo: warning: ignored \"\xE2\x80\x94wrap\", which is not an option; did you mean "
       "-wrap?\n"},
      {{"/seed=4", "map.png", "/seed=5z"},
       {"/seed=5"},
       "zelvo: warning: ignored \"map.png\": options begin with / or -\n"
       "zelvo: warning: \"/seed=5z\" is read as /seed=5: its value is not wholly a number\n"},
      {{"/seed= 4", "/roughness=+.5", "/waterlevel=1e-1"},
       {"/seed=4", "/roughness=0.5", "/waterlevel=0.1"},
       ""},
  };
  for (const auto& c : cases) {
    const std::string name = Show(c.typed);
    folder_.Reset();
    const Result typed = Run(Tiny(c.typed));
    const auto typedFiles = Snapshot();
    folder_.Reset();
    const Result read = Run(Tiny(c.read));
    EXPECT_EQ(typed.err, c.err) << name;
    EXPECT_EQ(read.err, "") << name;
    EXPECT_EQ(typed.status, 0) << name;
    EXPECT_EQ(typed.out, read.out) << name;
    EXPECT_FALSE(typedFiles.empty()) << name;
    EXPECT_TRUE(typedFiles == Snapshot()) << name;
  }
}

// Runs the binary in `folder` with standard output and standard error on the given descriptors
// (a pseudo-terminal's, a pipe's or a file's), which this process then closes, and reads what
// comes out of `readable` until the child is gone. Returns the exit status and those texts.
int RunOn(const std::filesystem::path& folder, const std::vector<std::string>& arguments, int out,
          int err, const std::vector<int>& readable, std::vector<std::string>& texts) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    dup2(out, 1);
    dup2(err, 2);
    testing::ExecBinary({}, arguments);
  }
  close(out);
  if (err != out) close(err);
  texts.assign(readable.size(), "");
  std::vector<pollfd> fds;
  for (int fd : readable) fds.push_back({fd, POLLIN, 0});
  size_t open = fds.size();
  while (open > 0 && poll(fds.data(), fds.size(), 60000) > 0) {
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) {
        texts[i].append(buffer, static_cast<size_t>(n));
      } else {  // the end, or EIO once no process holds the terminal any more
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The lines a terminal shows after `text`: a carriage return goes back to the start of the line,
// other characters overwrite; trailing blanks and empty last lines are dropped.
std::string Screen(const std::string& text) {
  std::vector<std::string> lines{""};
  size_t column = 0;
  for (char c : text) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else {
      std::string& line = lines.back();
      if (column == line.size()) line += c;
      line[column++] = c;
    }
  }
  std::string screen;
  for (std::string& line : lines) screen += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  while (screen.size() >= 2 && screen.substr(screen.size() - 2) == "\n\n") screen.pop_back();
  return screen == "\n" ? "" : screen;
}

// A map whose colour file takes the encoder more than the quarter second before the status
// shows, even on a fast machine: zlib's slowest level takes about a second over it.
const std::vector<std::string> kSlowMap{"/seed=1", "/colour", "/compression=9"};

TEST_F(ZelvoMainTest, LiveStatusOnlyOnATerminal) {
  std::vector<std::string> texts;
  int terminal, device, pipeFds[2];

  // Standard error to a file: nothing there. This run's output is the one to compare with.
  ASSERT_EQ(pipe(pipeFds), 0);
  const std::filesystem::path errFile =
      folder_.Path().parent_path() / (folder_.Path().filename().string() + ".err");
  const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(err, 0);
  ASSERT_EQ(RunOn(folder_.Path(), kSlowMap, pipeFds[1], err, {pipeFds[0]}, texts), 0);
  const std::string plain = texts[0];
  EXPECT_EQ(plain.substr(0, 12), "Generating..");
  EXPECT_EQ(std::filesystem::file_size(errFile), 0u);
  std::filesystem::remove(errFile);

  // Both streams on one terminal: the status shows, then the screen is as it is without it.
  ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
  folder_.Reset();
  EXPECT_EQ(RunOn(folder_.Path(), kSlowMap, device, device, {terminal}, texts), 0);
  EXPECT_NE(texts[0].find("\rzelvo: compressing, 0."), std::string::npos) << texts[0];
  EXPECT_EQ(Screen(texts[0]), Screen(plain)) << texts[0];

  // Standard output to a pipe, standard error to a terminal: the output is the same byte for
  // byte; the status is on the terminal alone and erased there.
  ASSERT_EQ(openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(pipe(pipeFds), 0);
  folder_.Reset();
  EXPECT_EQ(RunOn(folder_.Path(), kSlowMap, pipeFds[1], device, {pipeFds[0], terminal}, texts), 0);
  EXPECT_EQ(texts[0], plain);
  EXPECT_NE(texts[1].find("\rzelvo: compressing, 0."), std::string::npos) << texts[1];
  EXPECT_EQ(Screen(texts[1]), "") << texts[1];
}

}  // namespace
}  // namespace zelvo
