// The real backend: a terminal as the emulated PC's monitor and keyboard.
#pragma once

#include <string>

#include "platform/pc/backend.h"

namespace terminal {

// Takes over the terminal on standard input and output (raw mode, no flow
// control, signal handlers that put it back). Returns null and a one-line
// reason in `error` when either is not a terminal or the terminal type
// cannot be used.
pc::Backend* open(std::string& error);

// Asks open() for the PC's own 16 colours whatever the terminal's theme: in
// 24-bit colour where the terminal shows it (COLORTERM, terminfo's RGB or
// Tc), else by setting the terminal's 16 colours to the PC's while the
// program runs (OSC 4), put back at every way out. Call it before open().
void usePcPalette(bool on);

// Whether open() asks the terminal for mouse reports (on unless told): off,
// the mouse modes are never set and the terminal keeps its own use of the
// mouse. Call it before open().
void useMouse(bool on);

// True when the user's locale (the first of LC_ALL, LC_CTYPE and LANG that
// is set) uses UTF-8; then the screen is sent as UTF-8. The program's own
// locale stays "C".
bool utf8Locale();

// Whether the terminal's cursor is shown on the program's selection while
// the program hides its own (off unless told: it stands there hidden).
void useVisibleCursor(bool on);

}  // namespace terminal
