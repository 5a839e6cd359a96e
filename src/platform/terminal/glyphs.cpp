#include "platform/terminal/glyphs.h"

namespace terminal {

namespace {

// ASCII stand-ins of bytes 0-31 (the PC's pictures: ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀
// ♪ ♫ ☼ ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼).
constexpr char kLowAscii[] = " @@v***.#o#MFdd*><|!PS_|^v><L-^v";

// ASCII stand-ins of bytes 128-255, sixteen a line.
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"   // Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"   // É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--%%!<>"   // á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "###|++++++|+++++"   // ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++=++"   // └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"   // ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "aBGpSsutFOOd8fen"   // α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><()/~o..vn2# ";  // ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ nbsp
static_assert(sizeof(kLowAscii) == 33 && sizeof(kHighAscii) == 129);

// Glyphs the VT100 line-drawing set shows (acsc keys).
struct LineDrawing {
  uint8_t byte;  // code page 437
  char acs;      // VT100 alternate character
};

constexpr LineDrawing kLineDrawing[] = {
    {0x04, '`'}, {0x07, '~'}, {0x10, '+'}, {0x11, ','}, {0x18, '-'}, {0x19, '.'},
    {0x1A, '+'}, {0x1B, ','}, {0x1E, '-'}, {0x1F, '.'},
    {0x9C, '}'}, {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'},
    // single and double lines alike: the set has single lines only
    {0xB3, 'x'}, {0xBA, 'x'},
    {0xC4, 'q'}, {0xCD, 'q'},
    {0xDA, 'l'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xC9, 'l'},
    {0xBF, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xBB, 'k'},
    {0xC0, 'm'}, {0xD4, 'm'}, {0xD3, 'm'}, {0xC8, 'm'},
    {0xD9, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xBC, 'j'},
    {0xC3, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xCC, 't'},
    {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB9, 'u'},
    {0xC2, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xCB, 'w'},
    {0xC1, 'v'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xCA, 'v'},
    {0xC5, 'n'}, {0xD8, 'n'}, {0xD7, 'n'}, {0xCE, 'n'},
    {0xDB, '0'}, {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'},
    {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'}, {0xFE, '0'},
};

}  // namespace

Fallback fallbackGlyph(uint8_t b) {
  Fallback f{};
  if (b < 0x20) f.ascii = kLowAscii[b];
  else if (b == 0x7F) f.ascii = '^';  // ⌂
  else if (b < 0x80) f.ascii = static_cast<char>(b);
  else f.ascii = kHighAscii[b - 0x80];
  for (const LineDrawing& d : kLineDrawing)
    if (d.byte == b) f.acs = d.acs;
  return f;
}

}  // namespace terminal
