/*
 * Checks the text screen's drawing, colours and cursor by calling its functions and reading back
 * the cells of the emulated machine. The functions share ui_state.screen, which holds the current
 * colours, window edges and logical cursor; the tests set these fields directly to reach an edge
 * case. Colours are changed between drawing and writing so that an attribute kept in a cell can be
 * told from the current one.
 */
#include "ui/screen.h"

#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"
#include "support/fixture.h"
#include "ui/ui_state.h"

using headless::attrAt;
using headless::rowText;

class ScreenTest : public MachineTest {};

TEST_F(ScreenTest, WriteTextKeepsAttributesAndWrapsEagerly) {
  set_colors(15, 1, 0);
  clear_window();
  set_colors(4, 0, 0);
  ui_state.screen.win_left = 11;
  ui_state.screen.win_right = 20;
  ui_state.screen.win_top = 3;
  ui_state.screen.win_bottom = 4;
  ui_state.screen.cursor_row = 4;
  ui_state.screen.cursor_col = 11;
  write_text("0123456789");  // exactly the width, on the last row: scrolls
  EXPECT_EQ(ui_state.screen.cursor_row, 4);
  EXPECT_EQ(ui_state.screen.cursor_col, 11);
  EXPECT_EQ(rowText(3, 11, 20), "0123456789");
  EXPECT_EQ(rowText(4, 11, 20), "          ");
  EXPECT_EQ(attrAt(3, 11), 0x1F);        // the text took the cleared colours
  EXPECT_EQ(attrAt(4, 11), 0x04);        // the new row: current colours
  EXPECT_EQ(hw_cursor_row(), 4);
}

// The carriage return is drawn as its code page 437 glyph, the note, while the line feed moves to
// column 1 of the next row.
TEST_F(ScreenTest, OnlyLineFeedIsInterpreted) {
  set_colors(7, 0, 0);
  clear_window();
  write_text("a\rb\nc");
  EXPECT_EQ(rowText(1, 1, 3), "a♪b");
  EXPECT_EQ(rowText(2, 1, 1), "c");
}

TEST_F(ScreenTest, ClearToEolUsesAttributeUnderCursor) {
  set_colors(7, 0, 0);
  clear_window();
  write_text("xxxxxxxxxx");
  set_colors(15, 1, 0);
  // Recolours just the cell under the cursor. Clearing must spread its 0x1F to column 80, not the
  // current colour 2.
  paint_rect(1, 1, 1, 1);
  set_colors(2, 0, 0);
  ui_state.screen.cursor_row = 1;
  ui_state.screen.cursor_col = 1;
  clear_to_eol();
  EXPECT_EQ(rowText(1, 1, 10), "          ");
  EXPECT_EQ(attrAt(1, 80), 0x1F);
}

TEST_F(ScreenTest, PaintRectWithBlinkSetsBit7) {
  // A foreground of 128 or more asks for blinking: 15 + 128 on 0 gives 0x80 + 0x0F = 0x8F.
  set_colors(15 + 128, 0, 0);
  paint_rect(2, 2, 3, 3);
  EXPECT_EQ(attrAt(3, 3), 0x8F);
  EXPECT_EQ(attrAt(1, 1), 0x07);
}

struct MonoCase {
  int fg, bg, wantFg, wantBg;
};

TEST_F(ScreenTest, MonochromeMapping) {
  // A background other than 0 turns to black on 7. On black, colour 3 becomes 7 and the bright
  // colour 9 becomes 15.
  for (MonoCase c : {MonoCase{14, 1, 0, 7}, {3, 0, 7, 0}, {9, 0, 15, 0}, {7, 4, 0, 7}}) {
    machine(25, true);
    set_colors(c.fg, c.bg, 5);
    EXPECT_EQ(ui_state.screen.fg, c.wantFg) << c.fg << " on " << c.bg;
    EXPECT_EQ(ui_state.screen.bg, c.wantBg) << c.fg << " on " << c.bg;
    EXPECT_EQ(pc::machine().border, 0);  // never touched on monochrome
  }
}

TEST_F(ScreenTest, CursorShapesAndContext) {
  set_cursor_shape(11, 12);
  EXPECT_EQ(ui_state.screen.cursor_state, 1);
  set_cursor_shape(0, 13);
  EXPECT_EQ(ui_state.screen.cursor_state, 2);

  set_colors(7, 0, 0);
  hide_cursor();
  set_cursor(5, 9);
  ScreenContext ctx;
  screen_context(0, &ctx);
  // Changes cursor, colours and position after the save, so that each check below shows a value
  // put back by the call with 1. The hardware column counts from 0, hence the + 1.
  show_cursor();
  set_colors(15, 1, 0);
  set_cursor(1, 1);
  screen_context(1, &ctx);
  EXPECT_EQ(ui_state.screen.cursor_state, 0);
  EXPECT_EQ(pc::machine().cursorStart, 0x19);
  EXPECT_EQ(hw_cursor_row(), 5);
  EXPECT_EQ(hw_cursor_col() + 1, 9);
  EXPECT_EQ(ui_state.screen.fg, 7);
  EXPECT_EQ(ui_state.screen.bg, 0);
}

TEST_F(ScreenTest, ScreenTextsConvertToCodePage437) {
  EXPECT_STREQ("│═▲"_cp, "\xB3\xCD\x1E");
  EXPECT_STREQ("a\n"_cp, "a\n");
}
