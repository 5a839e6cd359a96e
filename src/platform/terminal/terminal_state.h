// The terminal backend's state, all of it, in one record: the terminal's
// modes and what the signal handlers share (tty.cpp), the terminal's
// description and where terminfo's output is collected (terminfo.cpp) and
// the one backend object (terminal.cpp). What it is set up with comes as
// terminal::Options to open().
#pragma once

#include <signal.h>
#include <termios.h>

#include <memory>
#include <string>

#include "platform/pc/backend.h"
#include "platform/terminal/description.h"

namespace terminal {

// Terminal modes compared field by field (termios has no == of its own, and
// its padding is no part of it).
bool operator==(const termios& a, const termios& b);

// What tty.cpp keeps, the signal handlers included: plain values and
// sig_atomic_t flags only, so that a handler may read and write them.
struct TtyState {
  int inFd = 0;                       // the terminal's input
  int outFd = 1;                      // ... and output
  termios savedModes{};               // the modes before the program took it
  termios rawModes{};                 // what enterRaw sets, for the stop handler to set again
  int wakePipe[2] = {-1, -1};         // the handlers' self-pipe: read end, write end
  volatile sig_atomic_t owned = 0;    // between open and close, the terminal is ours
  volatile sig_atomic_t raw = 0;      // our raw mode is set
  volatile sig_atomic_t child = 0;    // a child program has the terminal
  volatile sig_atomic_t resizes = 0;  // SIGWINCH count
  volatile sig_atomic_t resumes = 0;  // SIGCONT count
  unsigned long countedAtRead = 0;    // resizes + resumes when the self-pipe was last read
  char leaveBytes[4096] = {};         // what a fatal signal or a stop writes first
  volatile sig_atomic_t leaveLength = 0;
  bool operator==(const TtyState&) const = default;
};

struct TerminalState {
  TtyState tty;
  // The terminal's description, its type and the output it was loaded for
  // (terminfo.cpp).
  terminfo::Description description;
  std::string terminalType;
  int terminalFd = 1;
  // Where terminfo::output collects what tputs writes, while it does.
  std::string* tputsOutput = nullptr;
  // The backend, made by the first open() and kept for the process's life
  // (a second open() takes the terminal again).
  std::unique_ptr<pc::Backend> backend;
  bool operator==(const TerminalState&) const = default;
};

// The one record of the process.
extern TerminalState terminalState;

// Puts the record back to its value at program load (for tests): the
// backend is gone. A terminal taken by open() is given back first.
void resetTerminalState();

}  // namespace terminal
