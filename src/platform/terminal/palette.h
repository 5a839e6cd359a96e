// The PC's own text palette on a terminal. One that shows 24-bit colour gets
// the PC's colours through 24-bit SGR (nothing in the terminal changes);
// another that lets its 16 colours be redefined gets them set (xterm's OSC
// 4; the Linux console's ESC ] P) and its own put back at the end.
#pragma once

#include <string>

#include "platform/terminal/renderer.h"
#include "platform/terminal/terminals.h"

namespace terminal {

struct PaletteStrings {
  std::string set;    // the 16 ANSI colours become the PC's (brown as brown)
  std::string reset;  // the terminal's own colours again
};

// The strings of a palette form (terminals.h). For Osc4: OSC 4 ; index ;
// rgb:RR/GG/BB for each ANSI index,
// and back with OSC 104 and, for terminals that ignore the bare form, OSC
// 104 ; index for each index. Inside GNU screen, the same, each in a device
// control string (ESC P ... ESC \), which screen hands to its terminal as it
// is (Screen). For the Linux console, its ESC ] P n RRGGBB and ESC ] R.
// None for Direct and None, which change nothing in the terminal.
PaletteStrings pcPaletteStrings(PaletteForm form);

// Makes the renderer's colours the PC's exact ones in 24-bit form (CSI 38 ;
// 2 ; r ; g ; b m and 48 ; 2 ...), all 16 as foregrounds, none as bold. For
// a terminal that shows colour at all (caps.colors > 0).
void usePcColours(Capabilities& caps);

}  // namespace terminal
