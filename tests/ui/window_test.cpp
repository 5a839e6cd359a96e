/*
 * Checks that windows are drawn in the right cells, that closing them puts back what they covered,
 * and that failures to open one end the program. open_window pushes an entry on
 * ui_state.window_stack and moves the window edges and cursor; close_window undoes the latest one,
 * so windows close in reverse order. Most checks compare raw video memory, since a cell holds both
 * a character and an attribute. The last test covers the rectangle copies directly.
 */
#include "ui/window.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/dos/faults.h"
#include "platform/pc/pc.h"
#include "support/fixture.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

using headless::attrAt;
using headless::rowText;
using headless::videoSnapshot;
using testing_support::runToExit;

class WindowTest : public MachineTest {
 protected:
  // A screen full of distinct characters and attributes, so restores show.
  void fillScreen() {
    // A cell is two bytes, character then attribute. The mask 0x7F keeps the blink bit clear.
    // Neighbouring cells differ, so a restore that is off by one cell shows.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        pc::machine().video[pc::cellOffset(r, c)] = static_cast<uint8_t>('A' + (r + c) % 26);
        pc::machine().video[pc::cellOffset(r, c) + 1] = static_cast<uint8_t>((r * 7 + c) & 0x7F);
      }
  }
};

TEST_F(WindowTest, KeyListWindowFramePositions) {
  set_colors(7, 0, 0);
  clear_window();
  open_window(15, 4, 65, 24, 7, 0, 2, 0);
  // The frame stands one column inside the given edges, with a blank column on each side: 15 and
  // 65 are blank, 16 and 64 hold the frame. That leaves 47 columns inside, 17 to 63.
  EXPECT_EQ(rowText(4, 15, 65), " ╔" + std::string() +
                                    [] {
                                      // The line character takes several bytes in UTF-8, so the
                                      // string is built by appending and not by a repeat count of
                                      // one char.
                                      std::string s;
                                      for (int i = 0; i < 47; ++i) s += "═";
                                      return s;
                                    }() +
                                    "╗ ");
  EXPECT_EQ(rowText(24, 16, 16), "╚");
  EXPECT_EQ(rowText(24, 64, 64), "╝");
  for (int r = 5; r <= 23; ++r) {
    EXPECT_EQ(rowText(r, 15, 16), " ║") << r;
    EXPECT_EQ(rowText(r, 64, 65), "║ ") << r;
  }
  EXPECT_EQ(ui_state.screen.win_left, 17);
  EXPECT_EQ(ui_state.screen.win_top, 5);
  EXPECT_EQ(ui_state.screen.win_right, 63);
  EXPECT_EQ(ui_state.screen.win_bottom, 23);
  EXPECT_EQ(ui_state.screen.cursor_row, 5);
  EXPECT_EQ(ui_state.screen.cursor_col, 17);
}

struct ShadowCase {
  int right, bottom;
  bool mono;
  bool colourKnown;
  int wantShadow;
};

TEST_F(WindowTest, ShadowRules) {
  // The shadow needs two columns to the right, so 78 is the last right edge that has one. A bottom
  // edge of 23 still gets it and 24 does not. Monochrome screens and screens whose colours were
  // not set go without.
  for (ShadowCase c : {ShadowCase{78, 12, false, true, 1}, {79, 12, false, true, 0},
                       {40, 24, false, true, 0}, {40, 23, false, true, 1},
                       {40, 12, true, true, 0}, {40, 12, false, false, 0}}) {
    machine(25, c.mono);
    if (c.colourKnown) set_colors(7, 0, 0);
    fillScreen();
    open_window(10, 10, c.right, c.bottom, 0, 7, 1, 1);
    EXPECT_EQ(ui_state.window_stack[0].shadow, c.wantShadow) << c.right << "," << c.bottom;
    // The fill pattern gives the two cells tested for no shadow other attributes: (13, 11) holds
    // 0x66 and (10, 79) holds 0x15, so 0x08 there could come only from the shadow.
    if (c.wantShadow && c.right == 78) {
      EXPECT_EQ(attrAt(11, 79), 0x08);
      EXPECT_EQ(attrAt(11, 80), 0x08);
      EXPECT_EQ(attrAt(13, 12), 0x08);  // row below, shifted two columns
      EXPECT_NE(attrAt(13, 11), 0x08);
      EXPECT_NE(attrAt(10, 79), 0x08);  // the shadow starts on the second row
    }
    close_window();
  }
}

TEST_F(WindowTest, CloseRestoresEveryCellAndState) {
  set_colors(7, 0, 0);
  fillScreen();
  auto before = videoSnapshot();
  // The logical cursor at (7, 9) and the hardware cursor at (3, 4) are set apart on purpose, as
  // each must come back by itself. The hardware column reads 3 because it counts from 0.
  ui_state.screen.cursor_row = 7;
  ui_state.screen.cursor_col = 9;
  set_cursor(3, 4);
  open_window(5, 10, 60, 16, 0, 7, 1, 1);
  open_window(40, 12, 70, 20, 15, 4, 2, 1);  // over the first one's shadow
  EXPECT_EQ(ui_state.window_count, 2);
  close_window();
  close_window();
  EXPECT_EQ(videoSnapshot(), before);
  EXPECT_EQ(ui_state.screen.cursor_row, 7);
  EXPECT_EQ(ui_state.screen.cursor_col, 9);
  EXPECT_EQ(hw_cursor_row(), 3);
  EXPECT_EQ(hw_cursor_col(), 3);
  EXPECT_EQ(ui_state.screen.fg, 7);
  EXPECT_EQ(ui_state.screen.win_right, 80);
  close_window();  // none open: nothing changes
  EXPECT_EQ(videoSnapshot(), before);
}

TEST_F(WindowTest, ShadowUnderLaterWindowComesBack) {
  set_colors(7, 0, 0);
  open_window(10, 5, 30, 10, 0, 7, 1, 1);
  // Taken after the first window is drawn, so the comparison includes its shadow: columns 31 and
  // 32 and part of row 11 are covered by the second window.
  auto withShadow = videoSnapshot();
  open_window(25, 8, 50, 15, 0, 7, 1, 1);
  close_window();
  EXPECT_EQ(videoSnapshot(), withShadow);
  EXPECT_EQ(attrAt(11, 15), 0x08);
}

TEST_F(WindowTest, TwentyFifthWindowIsFatal) {
  set_colors(15, 1, 0);
  // Fills the window stack to its limit, so the next call is the first one too many.
  for (int i = 0; i < kMaxWindows; ++i) open_window(1, 1, 20, 5, 7, 0, 1, 0);
  int status = runToExit([] { open_window(1, 1, 20, 5, 7, 0, 1, 0); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(rowText(1, 1, 29), "ERROR: Too many windows open.");
  // The message shows in 0x07 and not in the 15 on 1 set above, and the blank second row shows
  // that the windows were cleared away.
  EXPECT_EQ(attrAt(1, 1), 0x07);
  EXPECT_EQ(rowText(2), std::string(80, ' '));
}

TEST_F(WindowTest, AllocationFailureIsFatal) {
  // The fault must be set before the window opens, so that the memory for saving the covered cells
  // cannot be had.
  dos::injectFault(dos::Op::Memory, ENOMEM);
  EXPECT_EQ(runToExit([] { open_window(1, 1, 20, 5, 7, 0, 1, 0); }), 1);
  EXPECT_EQ(rowText(1, 1, 30), "FARMALLOC Error Opening Window");
}

// Both ways of copying a rectangle lay the buffer out alike and leave out
// cells off the screen; only the cell-by-cell copy waits for the retrace on
// a CGA.
TEST_F(WindowTest, RectCopiesAgreeAndOnlyCellByCellWaitsForRetrace) {
  fillScreen();
  pc::machine().egaInfo = 0;  // a CGA: access_mode 1
  pc::machine().equipment = 0x0020;
  ui_state.screen.access_mode = 1;
  // Five columns by three rows at two bytes a cell, though only columns 78 to 80 of rows 24 and 25
  // are on the screen. The filler 0xEE shows which bytes a copy left alone.
  uint8_t block[2 * 5 * 3], cells[2 * 5 * 3];
  std::fill(std::begin(block), std::end(block), 0xEE);
  std::fill(std::begin(cells), std::end(cells), 0xEE);
  uint32_t reads = pc::machine().portReads;
  save_rect(78, 24, 82, 26, block);
  EXPECT_EQ(pc::machine().portReads, reads);
  save_rect(78, 24, 82, 26, cells, RectAccess::by_cell);
  EXPECT_GT(pc::machine().portReads, reads);
  EXPECT_TRUE(std::equal(std::begin(block), std::end(block), std::begin(cells)));
  EXPECT_EQ(block[0], pc::machine().video[pc::cellOffset(24, 78)]);
  // Each row takes 10 bytes in the buffer, even where cells are off the screen. Column 80 is the
  // third cell, so its attribute is byte 2 * 2 + 1 = 5.
  EXPECT_EQ(block[5], pc::machine().video[pc::cellOffset(24, 80) + 1]);
  EXPECT_EQ(block[6], 0xEE);  // column 81 is off the screen

  auto before = videoSnapshot();
  // Flips bits in the saved cells so that the restore cell by cell visibly changes the screen. The
  // unchanged block then has to bring the first picture back.
  for (uint8_t& b : cells) b ^= 0x55;
  restore_rect(78, 24, 82, 26, cells, RectAccess::by_cell);
  EXPECT_EQ(pc::machine().video[pc::cellOffset(25, 79)], block[10 + 2] ^ 0x55);
  restore_rect(78, 24, 82, 26, block);
  EXPECT_EQ(videoSnapshot(), before);
}
