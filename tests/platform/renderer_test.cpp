/*
 * Renders PC text screens to escape sequences, feeds these to a libvterm emulator and checks the
 * screen that results, so most checks do not depend on the exact bytes sent. A Video holds
 * character and attribute bytes, its frame adds the cursor, Renderer::render turns that into
 * output, and an Emulator takes the output and is read cell by cell. The renderer remembers what
 * it sent last, so a test that renders repeatedly must feed the outputs to its emulator in order
 * for the two to agree.
 */
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/terminal/terminfo.h"

using terminal::Capabilities;
using terminal::CursorLook;
using terminal::Renderer;

namespace {

// A terminal emulator that the renderer's output is fed into.
class Emulator {
 public:
  explicit Emulator(int rows = 25, int cols = 80) : vt_(vterm_new(rows, cols)) {
    // The renderer sends glyphs as UTF-8; without this mode each byte of ╔ would be taken as a
    // character of its own.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // The lambda captures nothing, so that it converts to the C function pointer libvterm wants;
    // the emulator comes back through `user`.
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursorVisible = val->boolean;
      return 1;
    };
    // libvterm keeps both pointers, so an Emulator has to stay at the address where it was built.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // A screen must be reset before its first use.
    vterm_screen_reset(screen_, 1);
  }
  // Frees the screen as well, which belongs to the terminal.
  ~Emulator() { vterm_free(vt_); }

  void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Cell (row, col), both 0-based.
  VTermScreenCell cell(int row, int col) const {
    // Zeroed because libvterm leaves the cell alone when the position is off the screen; such a
    // cell then reads as empty.
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  char32_t glyph(int row, int col) const { return cell(row, col).chars[0]; }
  // ANSI colour index of a cell's foreground or background, -1 for default.
  int fg(int row, int col) const { return index(cell(row, col).fg); }
  int bg(int row, int col) const { return index(cell(row, col).bg); }

  std::string rowText(int row, int cols = 80) const {
    std::string out;
    for (int c = 0; c < cols; ++c) {
      char32_t u = glyph(row, c);
      // An erased cell (0) and a written space both come out as a blank; glyphs beyond ASCII
      // become '?'.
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

 private:
  // Gives -2 for a direct RGB colour, so that it matches neither a palette index nor the default.
  static int index(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -2;
  }

  VTerm* vt_;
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
  // Writes from (row, col) rightwards with one attribute: low four bits foreground, next three
  // background, top bit blink. Cell (10, 11) starts at byte (10 * 80 + 11) * 2 = 1622. A text
  // running past column 79 goes on in the next row.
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
  // load() wants a file descriptor; the null device serves, so the tests need no real terminal.
  FILE* null = std::fopen("/dev/null", "w");
  bool ok = terminal::terminfo::load(term, fileno(null), error);
  std::fclose(null);
  // Not ASSERT_TRUE, which returns without a value and so does not compile in a function with a
  // result.
  EXPECT_TRUE(ok) << error;
  // Takes no terminal name: it describes the entry loaded last, so load() has to come first.
  return terminal::terminfo::capabilities(utf8, mono);
}

}  // namespace

// PC and ANSI colours swap the red and blue bits, so 1 and 4 change places, as do 3 and 6;
// brightness adds 8. PC 14 is 8 + 6 and becomes 8 + 3 = 11.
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
  // With sixteen colours yellow has an index of its own and needs no bold.
  EXPECT_FALSE(t.cell(1, 0).attrs.bold);
  EXPECT_EQ(t.fg(2, 0), 1);   // PC 4 red is ANSI 1
  EXPECT_EQ(t.bg(2, 0), 6);   // PC 3 cyan is ANSI 6
  EXPECT_EQ(t.bg(2, 2), 3);   // PC 6 brown is ANSI 3
  EXPECT_EQ(t.fg(2, 2), 0);
  EXPECT_TRUE(t.cell(3, 0).attrs.blink);
  EXPECT_FALSE(t.cell(2, 0).attrs.blink);
  // Grey on black is sent as colours 7 and 0, not left to the terminal's defaults, which would
  // read as -1.
  EXPECT_EQ(t.fg(4, 0), 7);   // the rest grey on black
  EXPECT_EQ(t.bg(4, 0), 0);
  EXPECT_EQ(t.cursor().row, 5);
}

TEST(RendererTest, BrightForegroundsAreBoldOnEightColours) {
  Renderer r(capsOf("xterm"));
  ASSERT_EQ(r.caps().colors, 8);
  Video v;
  // The next two calls overwrite the second and third letters, which leaves bright, normal and
  // bright side by side: bold has to go off and on again within one run.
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

TEST(RendererTest, SendsOnlyWhatChanged) {
  Renderer r(capsOf("xterm-256color"));
  Video v;
  v.put(10, 10, {'a', 'b', 'c'}, 0x1F);
  Emulator t;
  std::string first = r.render(v.frame());
  t.feed(first);
  v.put(10, 11, {'X'}, 0x4E);
  std::string second = r.render(v.frame());
  t.feed(second);
  // Room for a cursor move, a colour change and one character, but not for a redrawn row.
  EXPECT_LT(second.size(), 40u) << testing::PrintToString(second);
  EXPECT_LT(second.size() * 20, first.size());
  EXPECT_EQ(t.rowText(10, 14), "          aXc ");
  EXPECT_EQ(t.fg(10, 11), 11);
  EXPECT_EQ(t.bg(10, 11), 1);
  // The neighbour keeps its white although the cell before it changed colour.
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
  // In the line drawing set the letter x is a vertical bar, so this fails if the renderer does not
  // switch back to ASCII after the lines.
  EXPECT_EQ(t.glyph(0, 5), U'x');
  EXPECT_EQ(t.glyph(0, 6), U'@');
}

TEST(RendererTest, MonochromeShowsBrightReverseAndBlink) {
  Renderer r(capsOf("xterm-256color", true, true));
  // Monochrome overrides the 256 colours of the terminal type.
  ASSERT_EQ(r.caps().colors, 0);
  Video v;
  v.put(0, 0, {'n'}, 0x07);
  v.put(0, 1, {'b'}, 0x0F);
  v.put(0, 2, {'r'}, 0x70);
  v.put(0, 3, {'k'}, 0x87);
  v.put(0, 4, {'h'}, 0x00);  // not displayed
  Emulator t;
  t.feed(r.render(v.frame()));
  // The 'h' has attribute 0x00, black on black, and must come out as a blank since no colour can
  // hide it.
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
  // Start and end scan lines. A start past the end (0x19, 0) or bit 5 of the start (0x20) hides
  // the cursor; two lines low in the cell are Normal, and four of eight (4 to 7) are already
  // Block.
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
  // Same cell and same text: the change of look alone has to produce output.
  std::string normal = r.render(v.frame(CursorLook::Normal, 7, 9));
  EXPECT_NE(normal.find(caps.cursorStyleReset), std::string::npos);
  // Leaving the program must give the terminal its own cursor style back.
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
  // Columns come first here, rows first in Emulator. Only the renderer learns of the new size; one
  // row too few is enough for the notice.
  r.setTerminalSize(80, 24);
  t.feed(r.render(v.frame()));
  EXPECT_EQ(t.rowText(0, 62), "mo-cfg needs a terminal of at least 80x25; this one is 80x24. ");
  EXPECT_EQ(t.rowText(1, 38), "Make it larger, or press ESC to quit. ");
  EXPECT_EQ(t.rowText(2, 4), "    ");
  EXPECT_TRUE(r.showingNotice());
  EXPECT_EQ(r.render(v.frame()), "");  // shown once per size
  r.setTerminalSize(100, 30);
  // Video memory has not changed, yet the whole screen must be sent again, because the notice
  // replaced it.
  t.feed(r.render(v.frame()));
  EXPECT_EQ(t.rowText(0, 10), "          ");
  EXPECT_EQ(t.rowText(2, 4), " MO ");
  EXPECT_FALSE(r.showingNotice());

  // A narrow terminal gets the notice wrapped at blanks.
  Emulator narrow(24, 30);
  // "mo-cfg needs a terminal of at" fills 29 of the 30 columns, so "least" moves to the next row.
  // The second sentence starts a row of its own.
  r.setTerminalSize(30, 24);
  narrow.feed(r.render(v.frame()));
  const char* rows[] = {"mo-cfg needs a terminal of at", "least 80x25; this one is", "30x24.",
                        "Make it larger, or press ESC", "to quit.", ""};
  for (int i = 0; i < 6; ++i) {
    std::string want = rows[i];
    // Padding to the full width makes leftover characters after the text fail too.
    EXPECT_EQ(narrow.rowText(i, 30), want + std::string(30 - want.size(), ' ')) << i;
  }
}
