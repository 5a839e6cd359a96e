// The PC's own text palette on a terminal that lets its 16 colours be
// redefined (xterm's OSC 4; the Linux console's ESC ] P), and the strings
// that put the terminal's own colours back.
#pragma once

#include <string>

namespace terminal {

struct PaletteStrings {
  std::string set;    // the 16 ANSI colours become the PC's (brown as brown)
  std::string reset;  // the terminal's own colours again
};

// For xterm-like terminals: OSC 4 ; index ; rgb:RR/GG/BB for each ANSI index,
// and back with OSC 104 and, for terminals that ignore the bare form, OSC
// 104 ; index for each index. For the Linux console (linuxConsole), its
// ESC ] P n RRGGBB and ESC ] R.
PaletteStrings pcPaletteStrings(bool linuxConsole);

}  // namespace terminal
