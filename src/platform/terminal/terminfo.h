// The current terminal's description, read from its compiled file, and its
// strings made ready to send through ncurses' terminfo layer (tparm, tputs)
// without curses' screen handling.
#pragma once

#include <string>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"

namespace terminal::terminfo {

// Loads the description of terminal type `term` (null: $TERM) for output on
// fd. Returns false and a one-line reason when it is unknown or cannot
// address the cursor.
bool load(const char* term, int fd, std::string& error);

// A string capability as the description holds it, empty when the terminal
// has none (key strings).
std::string string(const char* name);
// A string capability to send: its delays worked out by tputs.
std::string sequence(const char* name);
// Any string to send, through tputs.
std::string output(const std::string& s);
// A numeric capability, -1 when the terminal has none.
int number(const char* name);
// A boolean capability.
bool flag(const char* name);

// A parameterised string with its parameters filled in (tparm), ready to
// send.
std::string expand(const std::string& templ, int p1, int p2 = 0);

// What the renderer needs; glyphs as UTF-8 or the fallback set, and no
// colours at all when `monochrome`.
Capabilities capabilities(bool utf8, bool monochrome);

// True when the terminal shows 24-bit colour: `colorterm` (the value of
// COLORTERM, may be null) is "truecolor" or "24bit", or the description
// says RGB or Tc.
bool directColour(const char* colorterm);

// What the key decoder needs: the terminal's key strings and Backspace.
KeyboardSetup keyboard(bool utf8);

}  // namespace terminal::terminfo
