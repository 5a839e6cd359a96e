// Terminal modes and signals: raw mode, putting the terminal back on every
// way out, and the signals that resize, stop and continue the program.
//
// Signal handlers only do what is async-signal-safe: a fatal signal or a
// stop writes a prepared byte string and restores the saved modes; resize
// and continue are counted and announced through a self-pipe, which the
// input wait polls beside the terminal.
#pragma once

#include <string_view>

namespace terminal::tty {

// Saves the modes of the terminal on inFd (tcgetattr), remembers outFd for
// output and installs the signal handlers. False when the modes cannot be
// read.
bool open(int inFd, int outFd);

// Raw mode: no echo, no line editing, no signals or flow control from keys
// (Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q, Ctrl-\, Ctrl-O, Ctrl-V arrive as bytes),
// 8-bit characters.
void enterRaw();
// The saved modes again.
void leaveRaw();
// Whether raw mode is set.
bool inRaw();

// The bytes a signal handler writes before the program stops or ends: they
// put attributes, cursor and keypad back and leave the cursor on a fresh
// line below the screen. Copied into a fixed buffer the handlers read.
void setLeaveBytes(std::string_view bytes);

// While a child program runs the terminal is its own: fatal signals do not
// touch it, Ctrl-C and Ctrl-\ (SIGINT, SIGQUIT) are the child's business.
void setChildRunning(bool running);

// The terminal was put back for good: handlers leave it alone from now on.
void close();

// Read end of the pipe the handlers write to; poll it beside the input.
int wakeFd();

// How many resize (SIGWINCH) and continue (SIGCONT) signals came so far;
// also empties the pipe.
struct Counts {
  unsigned long resized;
  unsigned long resumed;
};
Counts counts();

// Writes all bytes to the terminal, the handled signals held off meanwhile
// so that a handler never cuts into an escape sequence.
void write(std::string_view bytes);

}  // namespace terminal::tty
