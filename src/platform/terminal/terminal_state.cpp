/*
 * Holds the process's one terminal record, compares terminal modes for its defaulted equality, and
 * resets it.
 */
#include "platform/terminal/terminal_state.h"

#include <unistd.h>

#include <cstring>

#include "platform/terminal/tty.h"

namespace terminal {

TerminalState terminalState;

bool operator==(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_line == b.c_line && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

void resetTerminalState() {
  // Comes before the overwrite below, which loses the saved modes.
  if (terminalState.tty.owned) tty::close();
  // Descriptors are plain ints, so overwriting them unclosed would leak them; -1 means no pipe
  // end.
  for (int fd : terminalState.tty.wakePipe)
    if (fd >= 0) ::close(fd);
  terminalState = TerminalState{};
}

}  // namespace terminal
