// The PC keyboard as DOS reports it: which DOS key bytes a key with its
// modifiers gives (the character, or 0 and the PC scan code).
#pragma once

#include <cstdint>
#include <vector>

namespace terminal {

// One key as the DOS keyboard buffer holds it: an ordinary key's character
// (1-255), or kExtended plus the scan code of an extended key (delivered as
// 0, then the scan code). kNoKey: the input names no PC key.
using DosKey = int;
inline constexpr DosKey kNoKey = 0;
inline constexpr DosKey kExtended = 0x100;
constexpr DosKey extended(int scan) { return kExtended | scan; }

// Appends the DOS bytes of `key` (nothing for kNoKey).
void appendDosKey(std::vector<uint8_t>& out, DosKey key);

// Modifier keys held with a key.
struct Modifiers {
  bool shift = false;
  bool alt = false;   // Alt or Meta
  bool ctrl = false;
};

// The modifiers of an xterm-style parameter (1 + bit 0 Shift, bit 1 Alt,
// bit 2 Ctrl, bit 3 Meta); 0 or 1 is none.
Modifiers xtermModifiers(int parameter);

// Keys that terminals report as escape sequences with modifier parameters.
enum class NamedKey {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
};

// The DOS key of a named key: Alt wins over Ctrl, Ctrl over Shift, as the
// PC BIOS decides (Ctrl-Shift-F1 is Ctrl-F1); Shift leaves the cursor keys
// as they are.
DosKey namedKey(NamedKey key, Modifiers mods);

// Alt and a character, as a terminal sends it after Esc: 0 and the Alt scan
// code of the key that carries the character on a US keyboard (so Alt-A and
// Alt-Shift-A are both Alt-A), or kNoKey.
DosKey altKey(char32_t c);

// A key reported as a character code with modifiers (CSI k;m u and xterm's
// CSI 27;m;k ~): Ctrl-Enter is 10, Ctrl-Backspace 127, Ctrl-2 0/3, Ctrl-6
// 30, Ctrl-minus 31, Shift-Tab 0/15, Ctrl and a letter its control code.
// Combinations a PC keyboard does not deliver give kNoKey.
DosKey characterKey(char32_t c, Modifiers mods);

}  // namespace terminal
