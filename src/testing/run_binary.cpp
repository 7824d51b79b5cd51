#include "testing/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "testing/terminal.h"

namespace zelvo::testing {

void ExecBinary(const std::vector<std::string>& wrapper,
                const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& w : wrapper) argv.push_back(const_cast<char*>(w.c_str()));
#if defined(ZELVO_EMULATOR)
  argv.push_back(const_cast<char*>(ZELVO_EMULATOR));  // a cross build's binary runs under it
#endif
  argv.push_back(const_cast<char*>(ZELVO_BINARY));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

Result RunBinary(const std::filesystem::path& folder, const Launch& launch) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  PseudoTerminal pty;
  if (launch.terminal != Terminal::kNone) {
    EXPECT_TRUE(OpenPseudoTerminal(&pty)) << "no pseudo-terminal";
    if (pty.terminal < 0) return {};
  }
  const bool outOnTerminal = launch.terminal == Terminal::kBothStreams;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (launch.stdoutToDevFull) {
      dup2(open("/dev/full", O_WRONLY), 1);
    } else if (launch.stdoutClosed) {
      close(1);
    } else {
      dup2(outOnTerminal ? pty.device : out[1], 1);
    }
    dup2(launch.terminal != Terminal::kNone ? pty.device : err[1], 2);
    close(out[0]), close(out[1]), close(err[0]), close(err[1]);
    // The binary starts with the interrupts at their defaults, as from a terminal, whatever the
    // tests were started with: a test run in the background, or under nohup, inherits them
    // ignored, and the binary leaves an ignored interrupt ignored.
    for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    if (launch.inChild) launch.inChild();
    ExecBinary(launch.wrapper, launch.arguments);
  }
  close(out[1]), close(err[1]);
  // The terminal's side takes the place of the pipe whose stream went to the device; the pipe,
  // without a writer, would only give its end.
  if (pty.device >= 0) close(pty.device);
  int reading[2] = {out[0], err[0]};
  if (pty.terminal >= 0) {
    const int replaced = outOnTerminal ? 0 : 1;
    close(reading[replaced]);
    reading[replaced] = pty.terminal;
  }
  Result result;
  pollfd fds[2] = {{reading[0], POLLIN, 0}, {reading[1], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    // A binary silent for a minute is taken as hung: ended, so that the test fails, not hangs.
    if (poll(fds, 2, 60000) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // The end of a pipe is 0; that of a terminal no process holds any more is EIO.
      const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
      if (n > 0) texts[i]->append(buffer, static_cast<size_t>(n));
      const bool keep = n > 0 && (i != 0 || !launch.onOutput || launch.onOutput(result.out, pid));
      if (!keep) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::vector<std::string> Tiny(std::vector<std::string> more) {
  for (const char* size : {"/width=2", "/height=1", "/sectionsize=4"}) more.push_back(size);
  return more;
}

bool ProgramInstalled(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace zelvo::testing
