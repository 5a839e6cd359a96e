#include "platform/terminal/pc_keys.h"

#include <cstring>

#include "platform/pc/cp437.h"

namespace terminal {

namespace {

// ---------------------------------------------------------------------------
// Scan codes
// ---------------------------------------------------------------------------

// Scan codes of one named key, alone and with each modifier (enhanced
// keyboard: Ctrl and Alt with the grey cursor keys have codes of their own).
struct ScanCodes {
  uint8_t plain;
  uint8_t shift;
  uint8_t ctrl;
  uint8_t alt;
};

// Indexed by NamedKey.
constexpr ScanCodes kNamedKeyScans[] = {
    {59, 84, 94, 104},    // F1
    {60, 85, 95, 105},    // F2
    {61, 86, 96, 106},    // F3
    {62, 87, 97, 107},    // F4
    {63, 88, 98, 108},    // F5
    {64, 89, 99, 109},    // F6
    {65, 90, 100, 110},   // F7
    {66, 91, 101, 111},   // F8
    {67, 92, 102, 112},   // F9
    {68, 93, 103, 113},   // F10
    {133, 135, 137, 139}, // F11
    {134, 136, 138, 140}, // F12
    {72, 72, 141, 152},   // Up
    {80, 80, 145, 160},   // Down
    {75, 75, 115, 155},   // Left
    {77, 77, 116, 157},   // Right
    {71, 71, 119, 151},   // Home
    {79, 79, 117, 159},   // End
    {73, 73, 132, 153},   // PgUp
    {81, 81, 118, 161},   // PgDn
    {82, 82, 146, 162},   // Ins
    {83, 83, 147, 163},   // Del
};

// Alt scan codes of the keys of a US keyboard, by the unshifted character.
struct AltScan {
  const char* keys;  // characters of consecutive scan codes
  uint8_t first;     // scan code of the first
};

constexpr AltScan kAltScans[] = {
    {"qwertyuiop", 16},  // Alt-Q 16 .. Alt-P 25
    {"[]", 26},          // enhanced keyboard
    {"asdfghjkl", 30},   // Alt-A 30 .. Alt-L 38
    {";'`", 39},
    {"\\", 43},
    {"zxcvbnm", 44},     // Alt-Z 44 .. Alt-M 50
    {",./", 51},
    {"1234567890", 120}, // Alt-1 120 .. Alt-0 129
    {"-=", 130},         // Alt-minus 130, Alt-equals 131
};

// Shifted characters and the unshifted character of the same key.
constexpr char kShifted[] = "!@#$%^&*()_+{}:\"~|<>?";
constexpr char kUnshifted[] = "1234567890-=[];'`\\,./";

constexpr int kScanEsc = 1;
constexpr int kScanBackspace = 14;
constexpr int kScanShiftTab = 15;
constexpr int kScanEnter = 28;
constexpr int kScanCtrl2 = 3;
constexpr int kScanCtrlTab = 148;
constexpr int kScanAltTab = 165;

// Ctrl with a character that is not a letter: what a PC keyboard gives.
DosKey ctrlSymbol(char32_t c) {
  switch (c) {
    case ' ': case '2': case '@': return extended(kScanCtrl2);
    case '6': case '^': return 30;
    case '-': case '_': case '/': return 31;
    case '\\': case '|': return 28;
    case ']': case '}': return 29;
    case '[': case '{': return 27;
    case '?': return 127;
    default: return kNoKey;
  }
}

}  // namespace

void appendDosKey(std::vector<uint8_t>& out, DosKey key) {
  if (key == kNoKey) return;
  if (key & kExtended) {
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(key & 0xFF));
  } else {
    out.push_back(static_cast<uint8_t>(key));
  }
}

Modifiers xtermModifiers(int parameter) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

DosKey namedKey(NamedKey key, Modifiers mods) {
  const ScanCodes& s = kNamedKeyScans[static_cast<int>(key)];
  if (mods.alt) return extended(s.alt);
  if (mods.ctrl) return extended(s.ctrl);
  if (mods.shift) return extended(s.shift);
  return extended(s.plain);
}

DosKey altKey(char32_t c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c > 0 && c < 0x80) {
    if (const char* p = std::strchr(kShifted, static_cast<int>(c))) c = kUnshifted[p - kShifted];
  }
  switch (c) {
    case '\r': return extended(kScanEnter);
    case '\t': return extended(kScanAltTab);
    case 8: case 127: return extended(kScanBackspace);
    case 27: return extended(kScanEsc);
    case ' ': return ' ';
    default: break;
  }
  if (c >= 1 && c <= 26) return altKey(c + 'a' - 1);  // Ctrl-Alt-letter: Alt wins
  for (const AltScan& row : kAltScans)
    for (int i = 0; row.keys[i]; ++i)
      if (static_cast<char32_t>(row.keys[i]) == c) return extended(row.first + i);
  return kNoKey;
}

DosKey characterKey(char32_t c, Modifiers mods) {
  switch (c) {
    case '\r':
      if (mods.alt) return extended(kScanEnter);
      return mods.ctrl ? 10 : 13;
    case '\n':
      return 10;
    case 8: case 127:  // the Backspace key
      if (mods.alt) return extended(kScanBackspace);
      return mods.ctrl ? 127 : 8;
    case '\t':
      if (mods.alt) return extended(kScanAltTab);
      if (mods.ctrl) return extended(kScanCtrlTab);
      return mods.shift ? extended(kScanShiftTab) : 9;
    case 27:
      return mods.alt ? extended(kScanEsc) : 27;
    default:
      break;
  }
  if (mods.alt) return altKey(c);
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (mods.ctrl) return letter ? static_cast<DosKey>(c & 0x1F) : ctrlSymbol(c);
  if (letter && mods.shift && c >= 'a') return static_cast<DosKey>(c - ('a' - 'A'));
  if (c >= ' ' && c < 0x7F) return static_cast<DosKey>(c);
  if (c < ' ') return static_cast<DosKey>(c ? c : extended(kScanCtrl2));
  int b = cp437::fromUnicode(c);  // beyond ASCII: a code page 437 letter or symbol
  return b >= 0x80 ? b : kNoKey;
}

}  // namespace terminal
