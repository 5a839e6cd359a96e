// The real backend: a terminal as the emulated PC's monitor and keyboard.
#pragma once

#include <string>

#include "platform/pc/backend.h"

namespace terminal {

// How open() sets the terminal up.
struct Options {
  // The PC's own 16 colours whatever the terminal's theme: in 24-bit colour
  // where the terminal shows it (COLORTERM, terminfo's RGB or Tc, or known
  // to), else by setting the terminal's 16 colours to the PC's while the
  // program runs in the form the terminal takes (OSC 4, the Linux
  // console's), put back at every way out.
  bool pcPalette = false;
  // Mouse reports: off, the mouse modes are never set and the terminal
  // keeps its own use of the mouse.
  bool mouse = true;
  // The terminal's cursor shown on the program's selection while the
  // program hides its own (off: it stands there hidden).
  bool visibleCursor = false;
};

// Takes over the terminal on standard input and output (raw mode, no flow
// control, signal handlers that put it back) and asks it what it is.
// Returns null and a one-line reason in `error` when either is not a
// terminal or the terminal type cannot be used. `notice`: a line to show
// before the screen starts (empty when none), such as why --pc-palette
// cannot work here.
pc::Backend* open(const Options& options, std::string& error, std::string& notice);

// True when the user's locale (the first of LC_ALL, LC_CTYPE and LANG that
// is set) uses UTF-8; then the screen is sent as UTF-8. The program's own
// locale stays "C".
bool utf8Locale();

}  // namespace terminal
