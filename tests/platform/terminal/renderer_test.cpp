#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/palette.h"
#include "platform/terminal/terminfo.h"

using terminal::Capabilities;
using terminal::CursorLook;
using terminal::Renderer;

namespace {

// A terminal emulator that the renderer's output is fed into. libvterm's
// erasures fill with the current colours (bce); with `bce` false it stands
// for a terminal whose erasures give its own default colours.
class Emulator {
 public:
  explicit Emulator(int rows = 25, int cols = 80, bool bce = true) : vt_(vterm_new(rows, cols)), bce_(bce) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible = val->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }

  void feed(const std::string& bytes) {
    if (bce_) return write(bytes);
    // Each erasure (CSI ... K, J or X) runs with the pen reset, which is
    // then put back.
    size_t done = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
      if (bytes[i] != '\033' || bytes[i + 1] != '[') continue;
      size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end == bytes.size()) break;
      if (std::string("KJX").find(bytes[end]) == std::string::npos) continue;
      write(bytes.substr(done, i - done));
      std::string pen = currentPen();
      write("\033[m" + bytes.substr(i, end + 1 - i) + pen);
      done = end + 1;
      i = end;
    }
    write(bytes.substr(done));
  }

  // Cell (row, col), both 0-based.
  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  char32_t glyph(int row, int col) const { return cell(row, col).chars[0]; }
  // ANSI colour index of a cell's foreground or background, -1 for default.
  int fg(int row, int col) const { return index(cell(row, col).fg); }
  int bg(int row, int col) const { return index(cell(row, col).bg); }
  // A colour sent in 24-bit form as 0xRRGGBB, -1 for any other.
  long fgRgb(int row, int col) const { return rgb(cell(row, col).fg); }
  long bgRgb(int row, int col) const { return rgb(cell(row, col).bg); }

  std::string rowText(int row, int cols = 80) const {
    std::string out;
    for (int c = 0; c < cols; ++c) {
      char32_t u = glyph(row, c);
      out += u >= 0x20 && u < 0x7F ? static_cast<char>(u) : u == 0 ? ' ' : '?';
    }
    return out;
  }

  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return p;
  }

  bool cursorVisible = true;

  // Differences between two screens (glyph, colours, bold, blink,
  // reverse), as "row,col" lines; empty when they show the same.
  std::string differences(const Emulator& o) const {
    std::string out;
    for (int r = 0; r < rows(); ++r)
      for (int c = 0; c < cols(); ++c) {
        VTermScreenCell a = cell(r, c), b = o.cell(r, c);
        char32_t ga = a.chars[0] ? a.chars[0] : U' ', gb = b.chars[0] ? b.chars[0] : U' ';
        if (ga != gb || index(a.fg) != index(b.fg) || index(a.bg) != index(b.bg) ||
            rgb(a.fg) != rgb(b.fg) || rgb(a.bg) != rgb(b.bg) ||
            a.attrs.bold != b.attrs.bold || a.attrs.blink != b.attrs.blink || a.attrs.reverse != b.attrs.reverse)
          out += std::to_string(r) + "," + std::to_string(c) + " ";
      }
    return out;
  }
  int rows() const {
    int r, c;
    vterm_get_size(vt_, &r, &c);
    return r;
  }
  int cols() const {
    int r, c;
    vterm_get_size(vt_, &r, &c);
    return c;
  }

 private:
  void write(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // SGR that sets the pen libvterm holds now.
  std::string currentPen() const {
    VTermState* state = vterm_obtain_state(vt_);
    VTermValue v;
    std::string sgr = "\033[0";
    for (auto [attr, code] : {std::pair{VTERM_ATTR_BOLD, ";1"}, {VTERM_ATTR_BLINK, ";5"}, {VTERM_ATTR_REVERSE, ";7"}})
      if (vterm_state_get_penattr(state, attr, &v) && v.boolean) sgr += code;
    for (auto [attr, layer] : {std::pair{VTERM_ATTR_FOREGROUND, ";38"}, {VTERM_ATTR_BACKGROUND, ";48"}}) {
      vterm_state_get_penattr(state, attr, &v);
      if (index(v.color) >= 0) {
        sgr += layer + std::string(";5;") + std::to_string(index(v.color));
      } else if (long c = rgb(v.color); c >= 0) {
        sgr += layer + std::string(";2;") + std::to_string(c >> 16) + ";" + std::to_string(c >> 8 & 0xFF) + ";" +
               std::to_string(c & 0xFF);
      }
    }
    return sgr + "m";
  }

  static long rgb(const VTermColor& c) {
    if (!VTERM_COLOR_IS_RGB(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return long(c.rgb.red) << 16 | c.rgb.green << 8 | c.rgb.blue;
  }

  static int index(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
  }

  VTerm* vt_;
  bool bce_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

// Video memory of 25 rows, blank grey on black.
struct Video {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(80 * 25 * 2);
  Video() {
    for (size_t i = 0; i < bytes.size(); i += 2) {
      bytes[i] = ' ';
      bytes[i + 1] = 0x07;
    }
  }
  void put(int row, int col, std::initializer_list<uint8_t> chars, uint8_t attr) {
    for (uint8_t ch : chars) {
      bytes[(row * 80 + col) * 2] = ch;
      bytes[(row * 80 + col) * 2 + 1] = attr;
      ++col;
    }
  }
  terminal::Frame frame(CursorLook look = CursorLook::Normal, int row = 5, int col = 0) const {
    return {bytes.data(), 25, row, col, look};
  }
};

// The capabilities of terminal type `term` as the backend would read them.
Capabilities capsOf(const char* term, bool utf8 = true, bool mono = false) {
  std::string error;
  FILE* null = std::fopen("/dev/null", "w");
  bool ok = terminal::terminfo::load(term, fileno(null), error);
  std::fclose(null);
  EXPECT_TRUE(ok) << error;
  return terminal::terminfo::capabilities(utf8, mono);
}

}  // namespace

TEST(RendererTest, DrawsGlyphsAndPcColoursOnASixteenColourTerminal) {
  Renderer r(capsOf("xterm-256color"));
  Video v;
  v.put(0, 0, {0xC9, 0xCD, 0xBB}, 0x1F);  // ╔═╗ white on blue
  v.put(1, 0, {0x01, 0x1E}, 0x0E);        // ☺ ▲ yellow on black
  v.put(2, 0, {'R', 'C', 'B'}, 0x34);     // red on cyan, ...
  v.put(2, 2, {'B'}, 0x60);               // ... black on brown
  v.put(3, 0, {'*'}, 0x84);               // blinking red
  Emulator t;
  t.feed(r.render(v.frame()));

  EXPECT_EQ(t.glyph(0, 0), U'╔');
  EXPECT_EQ(t.glyph(0, 1), U'═');
  EXPECT_EQ(t.glyph(0, 2), U'╗');
  EXPECT_EQ(t.fg(0, 0), 15);
  EXPECT_EQ(t.bg(0, 0), 4);   // PC 1 blue is ANSI 4
  EXPECT_EQ(t.glyph(1, 0), U'☺');
  EXPECT_EQ(t.glyph(1, 1), U'▲');
  EXPECT_EQ(t.fg(1, 0), 11);  // PC 14 yellow: bright ANSI 3
  EXPECT_FALSE(t.cell(1, 0).attrs.bold);
  EXPECT_EQ(t.fg(2, 0), 1);   // PC 4 red is ANSI 1
  EXPECT_EQ(t.bg(2, 0), 6);   // PC 3 cyan is ANSI 6
  EXPECT_EQ(t.bg(2, 2), 3);   // PC 6 brown is ANSI 3
  EXPECT_EQ(t.fg(2, 2), 0);
  EXPECT_TRUE(t.cell(3, 0).attrs.blink);
  EXPECT_FALSE(t.cell(2, 0).attrs.blink);
  EXPECT_EQ(t.fg(4, 0), 7);   // the rest grey on black
  EXPECT_EQ(t.bg(4, 0), 0);
  EXPECT_EQ(t.cursor().row, 5);
}

// The PC's colours in 24-bit form: every foreground on every background
// exact, none as bold, whatever the terminal's number of colours; a change
// costs a short sequence, and none is sent for a pen already set.
TEST(RendererTest, PcColoursInTwentyFourBitForm) {
  const long pc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                       0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (const char* term : {"xterm-256color", "xterm"}) {
    SCOPED_TRACE(term);
    Capabilities caps = capsOf(term);
    terminal::usePcColours(caps);
    Renderer r(caps);
    Video v;
    // Each of the 128 attributes on a pair of cells; from one pair to the
    // next both colours change.
    auto attrAt = [](int k) { return (k % 8) << 4 | (9 * (k / 8) + k % 8) % 16; };
    for (int k = 0; k < 128; ++k) v.put(k / 16, k % 16 * 2, {'x', 'x'}, static_cast<uint8_t>(attrAt(k)));
    Emulator t;
    std::string first = r.render(v.frame());
    t.feed(first);
    for (int k = 0; k < 128; ++k) {
      int row = k / 16, col = k % 16 * 2, a = attrAt(k);
      EXPECT_EQ(t.fgRgb(row, col), pc[a & 15]) << a;
      EXPECT_EQ(t.bgRgb(row, col + 1), pc[a >> 4]) << a;
      EXPECT_FALSE(t.cell(row, col).attrs.bold) << a;
    }
    EXPECT_EQ(t.bgRgb(20, 0), pc[0]);  // the rest grey on black
    EXPECT_EQ(t.fgRgb(20, 0), pc[7]);
    // One sequence for each of the 128 pens, both colours in it; besides,
    // a move to each row and the start.
    EXPECT_LE(std::count(first.begin(), first.end(), '\033'), 128 + 16) << testing::PrintToString(first);

    v.put(20, 5, {'Y'}, 0x1E);
    std::string second = r.render(v.frame());
    t.feed(second);
    EXPECT_EQ(t.fgRgb(20, 5), pc[14]);
    EXPECT_EQ(t.bgRgb(20, 5), pc[1]);
    EXPECT_EQ(t.fgRgb(20, 6), pc[7]);
    EXPECT_LT(second.size(), 80u) << testing::PrintToString(second);
    EXPECT_EQ(r.render(v.frame()), "");
  }
}

// 24-bit colour as COLORTERM or the terminal's description tells it.
TEST(TerminfoTest, TwentyFourBitColourFromColortermOrTheDescription) {
  struct Case {
    const char* term;
    const char* colorterm;
    bool direct;
  };
  const Case cases[] = {
      {"xterm-256color", "truecolor", true}, {"xterm", "24bit", true},
      {"xterm-256color", nullptr, false},    {"xterm-256color", "", false},
      {"xterm-256color", "yes", false},      {"xterm-256color", "256color", false},
      {"xterm-direct", nullptr, true},       {"xterm-kitty", nullptr, true},  // RGB; Tc
      {"screen", nullptr, false},
  };
  for (const Case& c : cases) {
    capsOf(c.term);
    EXPECT_EQ(terminal::terminfo::directColour(c.colorterm), c.direct)
        << c.term << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)");
  }
}

// Eight colours, and a direct-colour description, whose colours from 8 on
// are RGB values, not the bright eight.
TEST(RendererTest, BrightForegroundsAreBoldOnEightColours) {
  for (const char* term : {"xterm", "xterm-direct"}) {
    SCOPED_TRACE(term);
    Renderer r(capsOf(term));
    ASSERT_EQ(r.caps().colors, 8);
    Video v;
    v.put(0, 0, {'Y', 'g', 'W'}, 0x1E);  // yellow on blue
    v.put(0, 1, {'g'}, 0x17);            // grey on blue
    v.put(0, 2, {'W'}, 0x1F);            // white on blue
    Emulator t;
    t.feed(r.render(v.frame()));
    EXPECT_EQ(t.fg(0, 0), 3);
    EXPECT_TRUE(t.cell(0, 0).attrs.bold);
    EXPECT_EQ(t.fg(0, 1), 7);
    EXPECT_FALSE(t.cell(0, 1).attrs.bold);
    EXPECT_EQ(t.fg(0, 2), 7);
    EXPECT_TRUE(t.cell(0, 2).attrs.bold);
    EXPECT_EQ(t.bg(0, 2), 4);
  }
}

TEST(RendererTest, SendsOnlyWhatChanged) {
  Renderer r(capsOf("xterm-256color"));
  Video v;
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) v.put(row, col, {static_cast<uint8_t>('d' + (row + col) % 20)}, 0x07);
  v.put(10, 10, {'a', 'b', 'c'}, 0x1F);
  Emulator t;
  std::string first = r.render(v.frame());
  t.feed(first);
  v.put(10, 11, {'X'}, 0x4E);
  std::string second = r.render(v.frame());
  t.feed(second);
  EXPECT_LT(second.size(), 40u) << testing::PrintToString(second);
  EXPECT_LT(second.size() * 20, first.size());
  EXPECT_EQ(t.rowText(10, 14).substr(10), "aXc" + std::string(1, static_cast<char>('d' + 23 % 20)));
  EXPECT_EQ(t.fg(10, 11), 11);
  EXPECT_EQ(t.bg(10, 11), 1);
  EXPECT_EQ(t.fg(10, 12), 15);
  EXPECT_EQ(r.render(v.frame()), "");  // nothing changed: nothing sent
}

TEST(RendererTest, LineDrawingSetAndAsciiWithoutUtf8) {
  Renderer r(capsOf("xterm", false));
  Video v;
  v.put(0, 0, {0xDA, 0xC4, 0xBF, 0x82, 0xCD, 'x', 0x01}, 0x07);  // ┌─┐é═x☺
  Emulator t;
  t.feed(r.render(v.frame()));
  EXPECT_EQ(t.glyph(0, 0), U'┌');
  EXPECT_EQ(t.glyph(0, 1), U'─');
  EXPECT_EQ(t.glyph(0, 2), U'┐');
  EXPECT_EQ(t.glyph(0, 3), U'e');
  EXPECT_EQ(t.glyph(0, 4), U'─');  // double lines as single ones
  EXPECT_EQ(t.glyph(0, 5), U'x');
  EXPECT_EQ(t.glyph(0, 6), U'@');
}

TEST(RendererTest, MonochromeShowsBrightReverseAndBlink) {
  Renderer r(capsOf("xterm-256color", true, true));
  ASSERT_EQ(r.caps().colors, 0);
  Video v;
  v.put(0, 0, {'n'}, 0x07);
  v.put(0, 1, {'b'}, 0x0F);
  v.put(0, 2, {'r'}, 0x70);
  v.put(0, 3, {'k'}, 0x87);
  v.put(0, 4, {'h'}, 0x00);  // not displayed
  Emulator t;
  t.feed(r.render(v.frame()));
  EXPECT_EQ(t.rowText(0, 5), "nbrk ");
  auto a = [&](int col) { return t.cell(0, col).attrs; };
  EXPECT_FALSE(a(0).bold || a(0).reverse || a(0).blink);
  EXPECT_TRUE(a(1).bold && !a(1).reverse);
  EXPECT_TRUE(a(2).reverse && !a(2).bold);
  EXPECT_TRUE(a(3).blink && !a(3).reverse);
  EXPECT_EQ(t.fg(0, 0), -1);  // the terminal's own colours
}

TEST(RendererTest, CursorFollowsTheHardwareCursor) {
  struct Case {
    uint8_t start, end;
    CursorLook look;
  };
  const Case looks[] = {
      {0x19, 0, CursorLook::Hidden}, {0x20, 7, CursorLook::Hidden}, {0x2F, 0x0F, CursorLook::Hidden},
      {6, 7, CursorLook::Normal},    {11, 12, CursorLook::Normal},  {12, 13, CursorLook::Normal},
      {0, 7, CursorLook::Block},     {4, 7, CursorLook::Block},     {0, 13, CursorLook::Block},
  };
  for (const Case& c : looks) EXPECT_EQ(terminal::cursorLook(c.start, c.end), c.look) << int(c.start);

  Capabilities caps = capsOf("xterm-256color");
  Renderer r(caps);
  Video v;
  Emulator t;
  t.feed(r.render(v.frame(CursorLook::Hidden, 2, 3)));
  EXPECT_FALSE(t.cursorVisible);
  std::string block = r.render(v.frame(CursorLook::Block, 7, 9));
  t.feed(block);
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_NE(block.find(caps.blockCursor), std::string::npos);
  EXPECT_EQ(t.cursor().row, 7);
  EXPECT_EQ(t.cursor().col, 9);
  std::string normal = r.render(v.frame(CursorLook::Normal, 7, 9));
  EXPECT_NE(normal.find(caps.cursorStyleReset), std::string::npos);
  EXPECT_NE(r.restore().find(caps.cursorStyleReset), std::string::npos);

  caps.blockCursor.clear();  // no cursor styles: the normal cursor
  Renderer plain(caps);
  EXPECT_EQ(plain.render(v.frame(CursorLook::Block)).find("\033[2 q"), std::string::npos);
}

TEST(RendererTest, TooSmallTerminalShowsANoticeUntilEnlarged) {
  Renderer r(capsOf("xterm-256color"));
  Video v;
  v.put(2, 1, {'M', 'O'}, 0x07);
  Emulator t;
  t.feed(r.render(v.frame()));
  r.setTerminalSize(80, 24);
  t.feed(r.render(v.frame()));
  EXPECT_EQ(t.rowText(0, 62), "mo-cfg needs a terminal of at least 80x25; this one is 80x24. ");
  EXPECT_EQ(t.rowText(1, 38), "Make it larger, or press ESC to quit. ");
  EXPECT_EQ(t.rowText(2, 4), "    ");
  EXPECT_TRUE(r.showingNotice());
  EXPECT_EQ(r.render(v.frame()), "");  // shown once per size
  r.setTerminalSize(100, 30);
  t.feed(r.render(v.frame()));
  EXPECT_EQ(t.rowText(0, 10), "          ");
  EXPECT_EQ(t.rowText(2, 4), " MO ");
  EXPECT_FALSE(r.showingNotice());

  // A narrow terminal gets the notice wrapped at blanks.
  Emulator narrow(24, 30);
  r.setTerminalSize(30, 24);
  narrow.feed(r.render(v.frame()));
  const char* rows[] = {"mo-cfg needs a terminal of at", "least 80x25; this one is", "30x24.",
                        "Make it larger, or press ESC", "to quit.", ""};
  for (int i = 0; i < 6; ++i) {
    std::string want = rows[i];
    EXPECT_EQ(narrow.rowText(i, 30), want + std::string(30 - want.size(), ' ')) << i;
  }
}

// Blanks go out as erasures where the terminal's erasures fill with the
// current colours, as spaces where they do not; either way the terminal
// shows what drawing every cell would show, after each frame of a series
// that the renderer diffs from what the erasures left, and no frame costs
// more than drawing cell by cell.
TEST(RendererTest, BlanksAsErasuresOnlyWhereTheyShowTheRightColours) {
  // A menu; a blue window over it; the window gone and lines shortened;
  // new colours for blank areas; a grey-on-black screen with a line of text.
  std::vector<Video> frames(5);
  frames[0].put(2, 1, {'M', 'O', '-', 'C', 'F', 'G'}, 0x07);
  frames[0].put(5, 1, {'1', '.', ' ', 'K', 'e', 'y', 's'}, 0x07);
  frames[1] = frames[0];
  for (int row = 3; row < 20; ++row)
    for (int col = 5; col < 75; ++col) frames[1].put(row, col, {' '}, 0x1F);
  frames[1].put(3, 5, {0xC9, 0xCD, 0xCD, 'T', 'i', 't', 'l', 'e', 0xCD}, 0x1F);
  frames[1].put(10, 40, {'t', 'e', 'x', 't'}, 0x1F);
  for (int row = 4; row < 21; ++row) frames[1].put(row, 75, {' ', ' '}, 0x08);  // shadow
  frames[2] = frames[0];
  frames[2].put(2, 3, {' ', ' ', ' ', ' '}, 0x07);
  frames[2].put(5, 30, {'x'}, 0x07);
  frames[3] = frames[2];
  for (int row = 0; row < 25; ++row)
    for (int col = 40; col < 80; ++col) frames[3].put(row, col, {' '}, row % 2 ? 0x40 : 0x2E);
  frames[3].put(12, 0, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 0x70);
  frames[4].put(8, 0, {'S', 'e', 'l', 'e', 'c', 't'}, 0x07);

  struct Case {
    const char* what;
    Capabilities caps;
    bool bce;       // the emulator's erasures
    bool smaller;   // the first frame far smaller than drawn cell by cell
  };
  Capabilities xterm = capsOf("xterm-256color");
  ASSERT_TRUE(xterm.bce);
  ASSERT_FALSE(xterm.ech.empty());
  Capabilities noBce = xterm;
  noBce.bce = false;
  Capabilities direct = xterm, directNoBce = noBce;
  terminal::usePcColours(direct);
  terminal::usePcColours(directNoBce);
  Capabilities screen = capsOf("screen");
  ASSERT_FALSE(screen.bce);
  const Case cases[] = {
      {"xterm-256color: bce", xterm, true, true},
      {"xterm-256color without bce", noBce, false, false},
      {"screen: no bce, no ech", screen, false, false},
      // Blanks in the terminal's own colours: the clear gives them either way.
      {"monochrome without bce", capsOf("screen", true, true), false, false},
      {"eight colours, bce", capsOf("xterm"), true, true},
      {"24-bit PC colours, bce", direct, true, true},
      {"24-bit PC colours without bce", directNoBce, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Capabilities cellByCell = c.caps;
    cellByCell.el.clear();
    cellByCell.ech.clear();
    cellByCell.bce = false;
    Renderer r(c.caps), reference(cellByCell);
    Emulator t(25, 80, c.bce), ref(25, 80, c.bce);
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      std::string out = r.render(frames[i].frame()), cells = reference.render(frames[i].frame());
      t.feed(out);
      ref.feed(cells);
      EXPECT_EQ(t.differences(ref), "");
      EXPECT_LE(out.size(), cells.size());
      Emulator fresh(25, 80, c.bce);
      fresh.feed(Renderer(cellByCell).render(frames[i].frame()));
      EXPECT_EQ(t.differences(fresh), "");
      if (i == 0) {
        EXPECT_EQ(out.size() * 4 < cells.size(), c.smaller) << out.size() << " against " << cells.size();
        bool erased = out.find("\033[K") != std::string::npos || out.find("X") != std::string::npos;
        if (!c.caps.bce && c.caps.colors > 0) {
          EXPECT_FALSE(erased);
        }
      }
    }
  }
}

// Beside a screen smaller than the terminal the clear and the erasures
// leave the rest of the terminal in its own colours.
TEST(RendererTest, ErasuresStayWithinTheScreenOnALargerTerminal) {
  Renderer r(capsOf("xterm-256color"));
  r.setTerminalSize(100, 30);
  Video v;
  v.put(3, 0, {'a', 'b'}, 0x07);
  Emulator t(30, 100);
  t.feed(r.render(v.frame()));
  v.put(3, 0, {' ', ' '}, 0x07);
  t.feed(r.render(v.frame()));
  for (int row : {0, 3, 24, 29}) {
    EXPECT_EQ(t.bg(row, 85), -1) << row;
    if (row < 25) {
      EXPECT_EQ(t.bg(row, 79), 0) << row;
    }
  }
  EXPECT_EQ(t.bg(27, 10), -1);
}

// Last, as its macros (lines, columns, ...) would clash with the code above.
#include <term.h>

namespace {
// ncurses' own copy of terminal type `term`'s description, loaded as the
// current one.
void ncursesLoads(const char* term) {
  if (cur_term) del_curterm(cur_term);
  int status = 0;
  ASSERT_EQ(setupterm(const_cast<char*>(term), 2, &status), 0) << term;
}
}  // namespace

// Every capability the descriptions hold, standard and extended, reads from
// the file as ncurses' own look-up by name reads it; names no description
// has read as absent.
TEST(TerminfoTest, CapabilitiesReadAsNcursesReadsThem) {
  for (const char* term : {"xterm-256color", "xterm-direct", "xterm-kitty", "linux", "vt100", "screen"}) {
    SCOPED_TRACE(term);
    capsOf(term);
    ncursesLoads(term);
    const TERMTYPE& t = *reinterpret_cast<const TERMTYPE*>(cur_term);
    int strings = 0, flags = 0, numbers = 0;
    for (int i = 0; i < t.num_Strings; ++i) {
      const char* name = i < STRCOUNT ? strnames[i] : t.ext_Names[i - (t.num_Strings - t.ext_Strings) + t.ext_Booleans + t.ext_Numbers];
      char* want = tigetstr(name);
      bool has = want && want != reinterpret_cast<char*>(-1);
      EXPECT_EQ(terminal::terminfo::string(name), has ? want : "") << name;
      strings += has;
    }
    for (int i = 0; i < t.num_Booleans; ++i) {
      const char* name = i < BOOLCOUNT ? boolnames[i] : t.ext_Names[i - (t.num_Booleans - t.ext_Booleans)];
      EXPECT_EQ(terminal::terminfo::flag(name), tigetflag(name) > 0) << name;
      flags += tigetflag(name) > 0;
    }
    for (int i = 0; i < t.num_Numbers; ++i) {
      const char* name = i < NUMCOUNT ? numnames[i] : t.ext_Names[i - (t.num_Numbers - t.ext_Numbers) + t.ext_Booleans];
      int want = tigetnum(name);
      // ncurses' are the screen's size, 80x24 where it cannot tell.
      if (!std::strcmp(name, "cols") || !std::strcmp(name, "lines")) continue;
      EXPECT_EQ(terminal::terminfo::number(name), want < 0 ? -1 : want) << name;
      numbers += want >= 0;
    }
    EXPECT_GT(strings, 10);
    EXPECT_GT(flags, 0);
    EXPECT_GT(numbers, 0);
    for (const char* absent : {"NoSuchCap", "", "Ss2"}) {
      EXPECT_EQ(terminal::terminfo::string(absent), "") << absent;
      EXPECT_FALSE(terminal::terminfo::flag(absent)) << absent;
      EXPECT_EQ(terminal::terminfo::number(absent), -1) << absent;
    }
  }
  capsOf("xterm-direct");
  EXPECT_EQ(terminal::terminfo::number("colors"), 16777216);
  capsOf("xterm-256color");
  EXPECT_EQ(terminal::terminfo::string("Ss"), "\033[%p1%d q");
  EXPECT_EQ(terminal::terminfo::string("cup"), "\033[%i%p1%d;%p2%dH");
  EXPECT_TRUE(terminal::terminfo::flag("xenl"));
  EXPECT_EQ(terminal::terminfo::number("colors"), 256);
}

namespace {
std::string tputsSent;
int collectSent(int c) {
  tputsSent.push_back(static_cast<char>(c));
  return c;
}
}  // namespace

// Each string of a description goes out as tputs sends it: delays ($<...>)
// as padding, worked out from ncurses' copy of the description, which the
// first such string loads; the rest as it stands.
TEST(TerminfoTest, SequencesGoOutAsTputsSendsThem) {
  int delayed = 0;
  for (const char* term : {"vt100", "xterm-256color"}) {
    SCOPED_TRACE(term);
    capsOf(term);
    // Loaded for vt100's delays alone.
    EXPECT_EQ(cur_term != nullptr, std::string(term) == "vt100");
    std::vector<std::pair<std::string, std::string>> sent;  // each string and what goes out
    for (int i = 0; i < STRCOUNT; ++i) {
      std::string s = terminal::terminfo::string(strnames[i]);
      if (!s.empty()) sent.emplace_back(s, terminal::terminfo::output(s));
      delayed += s.find("$<") != std::string::npos;
    }
    ncursesLoads(term);
    for (const auto& [s, out] : sent) {
      tputsSent.clear();
      tputs(s.c_str(), 1, collectSent);
      EXPECT_EQ(out, tputsSent) << s;
    }
  }
  EXPECT_GT(delayed, 3);  // vt100's
}

// The colour templates formatted without terminfo give what tiparm gives,
// for every colour number, in each form the descriptions have (xterm's
// 8/16/256 choice, a number between fixed strings, and ones left to tiparm:
// xterm-16color's arithmetic, xterm-direct's 24-bit form).
TEST(RendererTest, ColoursFormattedAsTiparmExpandsThem) {
  std::vector<std::string> templates = {"\033[3%p1%dm", "\033[4%p1%d;1m"};
  for (const char* term : {"xterm-256color", "linux", "rxvt-unicode-256color", "xterm-16color", "xterm-direct"}) {
    capsOf(term);
    for (const char* name : {"setaf", "setab"}) templates.push_back(terminal::terminfo::string(name));
  }
  for (const std::string& templ : templates) {
    ASSERT_FALSE(templ.empty());
    for (int n = 0; n < 300; ++n) {
      const char* expanded = tiparm(templ.c_str(), n);
      ASSERT_NE(expanded, nullptr) << templ;
      ASSERT_EQ(terminal::expandColour(templ, n), expanded) << templ << " " << n;
    }
  }
}
