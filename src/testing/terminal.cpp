/*
 * Opens a pseudo-terminal pair in raw mode, and replays a text to the lines a terminal would show.
 * OpenPseudoTerminal sets both sides to -1 first and closes whatever it opened when a step fails.
 * Screen keeps one string per line and a cursor column: carriage returns move the cursor, and line
 * ends push a new line.
 */
#include "testing/terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace zelvo::testing {

bool OpenPseudoTerminal(PseudoTerminal* pty) {
  *pty = PseudoTerminal{};
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return false;
  const char* name =
      grantpt(terminal) == 0 && unlockpt(terminal) == 0 ? ptsname(terminal) : nullptr;
  const int device = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  termios raw{};
  if (device < 0 || tcgetattr(device, &raw) != 0) {
    if (device >= 0) close(device);
    close(terminal);
    return false;
  }
  cfmakeraw(&raw);
  tcsetattr(device, TCSANOW, &raw);
  pty->terminal = terminal;
  pty->device = device;
  return true;
}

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
      // At the line's end the character is appended first, so the index below is in range; before
      // the end it overwrites, so "ab\rc" shows "cb".
      if (column == line.size()) line += c;
      line[column++] = c;
    }
  }
  std::string screen;
  for (std::string& line : lines) screen += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  while (screen.size() >= 2 && screen.substr(screen.size() - 2) == "\n\n") screen.pop_back();
  return screen == "\n" ? "" : screen;
}

}  // namespace zelvo::testing
