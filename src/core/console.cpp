#include "core/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/live_status.h"

namespace zelvo {

namespace {

struct Console {
  int fd = 1;
  int interactive = -1;  // unknown until the first write
  bool lost = false;
  int lost_error = 0;  // errno of the write that lost standard output
  std::string buffer;
};

Console& State() {
  static Console console;
  return console;
}

// Writes all of `data` to `fd`, retrying after signals and short writes. A descriptor set not to
// block (a pipe shared with a program that made it so) that is full is waited for, not given up:
// only a real error fails, and sets *error.
bool WriteAll(int fd, std::string_view data, int* error) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd wait{fd, POLLOUT, 0};
        if (poll(&wait, 1, -1) >= 0 || errno == EINTR) continue;
      }
      *error = errno;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void ConsoleFlush() {
  Console& c = State();
  if (c.buffer.empty()) return;
  if (!c.lost) {
    // A status line shown on the terminal is erased first and held off while the text goes out.
    const LiveStatusPause pause(c.interactive == 1, c.buffer);
    if (!WriteAll(c.fd, c.buffer, &c.lost_error)) c.lost = true;
  }
  c.buffer.clear();
}

void ConsoleWrite(std::string_view text) {
  Console& c = State();
  if (c.lost) return;
  if (c.interactive < 0) c.interactive = isatty(c.fd) ? 1 : 0;
  c.buffer.append(text);
  if (c.interactive == 1 || text.find('\n') != std::string_view::npos || c.buffer.size() >= 65536) {
    ConsoleFlush();
  }
}

void ConsoleError(std::string_view line) {
  ConsoleFlush();
  // The line and its end in one write. A short line needs no memory from the heap, which may be
  // what has run out.
  char small[512];
  std::string large;
  std::string_view text;
  if (line.size() < sizeof(small)) {
    std::memcpy(small, line.data(), line.size());
    small[line.size()] = '\n';
    text = std::string_view(small, line.size() + 1);
  } else {
    large.assign(line).push_back('\n');
    text = large;
  }
  const LiveStatusPause pause(true, text);
  int error = 0;
  WriteAll(2, text, &error);  // nowhere left to report a failure to report
}

void ConsoleUseDescriptor(int fd) {
  Console& c = State();
  c = Console{};
  c.fd = fd;
}

bool ConsoleLost() { return State().lost; }

std::string ConsoleLostReason() {
  const Console& c = State();
  return c.lost ? std::strerror(c.lost_error) : "";
}

}  // namespace zelvo
