// How the 256 code page 437 glyphs are shown on a terminal that cannot show
// Unicode (the UTF-8 text of each glyph is cp437::utf8Glyph).
#pragma once

#include <cstdint>

namespace terminal {

// A glyph for a terminal that cannot show Unicode: a character of the
// terminal's line-drawing set where there is one (box drawing, blocks, a few
// symbols), else close ASCII.
struct Fallback {
  char ascii;  // the ASCII stand-in, always set
  char acs;    // the VT100 line-drawing character (an acsc key), or 0
};
Fallback fallbackGlyph(uint8_t b);

}  // namespace terminal
