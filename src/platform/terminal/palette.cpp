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

PaletteStrings pcPaletteStrings(PaletteForm form) {
  PaletteStrings p;
  char buf[48];
  if (form == PaletteForm::Direct || form == PaletteForm::None) return p;
  if (form == PaletteForm::Linux) {
    for (int i = 0; i < 16; ++i) {
      std::snprintf(buf, sizeof buf, "\033]P%X%06X", i, kPcColours[i]);
      p.set += buf;
    }
    p.reset = "\033]R";
    return p;
  }
  // Through screen each string goes in its own device control string, ended
  // by BEL inside it, as ESC \ would end the outer string.
  bool screen = form == PaletteForm::Screen;
  const char* open = screen ? "\033P" : "";
  const char* end = screen ? "\a\033\\" : kSt;
  for (int i = 0; i < 16; ++i) {
    unsigned c = kPcColours[i];
    std::snprintf(buf, sizeof buf, "%s\033]4;%d;rgb:%02X/%02X/%02X%s", open, i, c >> 16, (c >> 8) & 0xFF,
                  c & 0xFF, end);
    p.set += buf;
  }
  p.reset = std::string(open) + "\033]104" + end;
  for (int i = 0; i < 16; ++i) {
    std::snprintf(buf, sizeof buf, "%s\033]104;%d%s", open, i, end);
    p.reset += buf;
  }
  return p;
}

void usePcColours(Capabilities& caps) {
  if (caps.colors == 0) return;
  auto sgr = [](int layer, unsigned c) {
    return "\033[" + std::to_string(layer) + ";2;" + std::to_string(c >> 16) + ";" +
           std::to_string((c >> 8) & 0xFF) + ";" + std::to_string(c & 0xFF) + "m";
  };
  caps.colors = 16;
  for (int i = 0; i < 16; ++i) caps.setaf[i] = sgr(38, kPcColours[i]);
  for (int i = 0; i < 8; ++i) caps.setab[i] = sgr(48, kPcColours[i]);
}

}  // namespace terminal
