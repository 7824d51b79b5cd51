// What the tests need of terminals: a pseudo-terminal to hand to code or to a process as its
// terminal, and the screen a terminal shows after a text that moves its cursor back.
#ifndef ZELVO_TESTING_TERMINAL_H_
#define ZELVO_TESTING_TERMINAL_H_

#include <string>

namespace zelvo::testing {

// A pseudo-terminal in raw mode: the bytes written to `device` arrive unchanged at `terminal`
// (no line-end translation). Both descriptors close on exec.
struct PseudoTerminal {
  int terminal = -1;  // the side a terminal program reads from
  int device = -1;    // the side a program writes to, for which isatty is true
};

// Opens one; returns false, with both sides -1, when the system has none to give.
bool OpenPseudoTerminal(PseudoTerminal* pty);

// The lines a terminal shows after `text`, each ending in '\n': a carriage return goes back to the
// start of the line, a line end starts a new one, other characters overwrite. Blanks at the end of
// a line and empty lines at the end are dropped; a blank screen is "".
std::string Screen(const std::string& text);

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_TERMINAL_H_
