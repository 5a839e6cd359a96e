// How the 256 code page 437 glyphs are shown on a terminal, and the way back
// from a typed character to its code page 437 byte.
#pragma once

#include <cstdint>
#include <string_view>

namespace terminal {

// The UTF-8 text of byte b's glyph (byte 0 is a blank).
std::string_view utf8Glyph(uint8_t b);

// A glyph for a terminal that cannot show Unicode: a character of the
// terminal's line-drawing set where there is one (box drawing, blocks, a few
// symbols), else close ASCII.
struct Fallback {
  char ascii;  // the ASCII stand-in, always set
  char acs;    // the VT100 line-drawing character (an acsc key), or 0
};
Fallback fallbackGlyph(uint8_t b);

// The code page 437 byte that shows code point u, or -1.
int cp437FromUnicode(char32_t u);

}  // namespace terminal
