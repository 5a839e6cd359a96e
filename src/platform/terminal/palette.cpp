#include "platform/terminal/palette.h"

#include <cstdio>

namespace terminal {

namespace {

// The PC text palette in ANSI order (ANSI 1 red is PC 4, 3 yellow is PC 6
// brown, 4 blue is PC 1, 6 cyan is PC 3; the bright half likewise).
constexpr unsigned kPcColours[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

constexpr const char* kSt = "\033\\";  // string terminator

}  // namespace

PaletteStrings pcPaletteStrings(bool linuxConsole) {
  PaletteStrings p;
  char buf[48];
  for (int i = 0; i < 16; ++i) {
    unsigned c = kPcColours[i];
    if (linuxConsole)
      std::snprintf(buf, sizeof buf, "\033]P%X%06X", i, c);
    else
      std::snprintf(buf, sizeof buf, "\033]4;%d;rgb:%02X/%02X/%02X%s", i, c >> 16, (c >> 8) & 0xFF,
                    c & 0xFF, kSt);
    p.set += buf;
  }
  if (linuxConsole) {
    p.reset = "\033]R";
    return p;
  }
  p.reset = std::string("\033]104") + kSt;
  for (int i = 0; i < 16; ++i) {
    std::snprintf(buf, sizeof buf, "\033]104;%d%s", i, kSt);
    p.reset += buf;
  }
  return p;
}

}  // namespace terminal
