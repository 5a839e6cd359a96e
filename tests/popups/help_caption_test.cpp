// Captions in the frame of the topmost window.
#include <string>

#include "popups/help_caption.h"
#include "support/fixture.h"
#include "ui/screen.h"
#include "ui/window.h"
#include "ui/ui_state.h"

namespace {

using headless::rowText;

using HelpCaptionTest = MachineTest;

// Position letters work in both cases, and an 'x' for the vertical place lands at the bottom like
// 'b'. In the longest case 37 columns lie between the corners; one line piece, two end pieces and
// two blanks leave 32 for text. The cut falls after "this ", which is why two blanks stand before
// the end piece.
TEST_F(HelpCaptionTest, CaptionsSitWhereTheyAreAskedForInTheFramesPieces) {
  struct Case {
    int frame, shadow;
    const char* text;
    char vertical, horizontal;
    int row;
    std::string expected;  // columns 10 to 50 of that row
  };
  // Frame rectangle 10..50 by 5..12 (the frame lines in columns 11 and 49).
  const Case cases[] = {
      {1, 0, "Title", 't', 'l', 5, " ┌─┤ Title ├───────────────────────────┐ "},
      {2, 1, "Title", 'T', 'L', 5, " ╔═╡ Title ╞═══════════════════════════╗ "},
      {1, 0, "(ESC) EXIT", 'b', 'r', 12, " └──────────────────────┤ (ESC) EXIT ├─┘ "},
      {2, 1, "(ESC) EXIT", 'x', 'R', 12, " ╚══════════════════════╡ (ESC) EXIT ╞═╝ "},
      {1, 0, "Mid", 't', 'c', 5, " ┌───────────────┤ Mid ├───────────────┐ "},
      {2, 0, "A caption far too long for this small window frame", 't', 'l', 5,
       " ╔═╡ A caption far too long for this  ╞╗ "},  // cut to 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    reset_window_stack();
    detect_display_kind();
    open_window(10, 5, 50, 12, 15, 4, c.frame, c.shadow);
    // Copies taken before drawing: the caption goes into the frame, yet the window's text area and
    // cursor must come out as they were.
    int16_t area[4] = {ui_state.screen.win_left, ui_state.screen.win_top, ui_state.screen.win_right, ui_state.screen.win_bottom};
    int16_t cursor[2] = {ui_state.screen.cursor_row, ui_state.screen.cursor_col};
    drawFrameCaption(c.text, c.vertical, c.horizontal);
    EXPECT_EQ(rowText(c.row, 10, 50), c.expected);
    // Column 14 has the window's own colours, 15 on 4 giving 0x4F, whether it holds caption or
    // plain frame line.
    EXPECT_EQ(headless::attrAt(c.row, 14), 0x4F);
    EXPECT_EQ((std::vector<int16_t>{ui_state.screen.win_left, ui_state.screen.win_top, ui_state.screen.win_right, ui_state.screen.win_bottom,
                                    ui_state.screen.cursor_row, ui_state.screen.cursor_col}),
              (std::vector<int16_t>{area[0], area[1], area[2], area[3], cursor[0], cursor[1]}));
    close_window();
  }
}

TEST_F(HelpCaptionTest, AWindowWithoutFrameOrNoWindowGetsNoCaption) {
  auto blank = headless::videoSnapshot();
  drawFrameCaption("Title", 't', 'l');
  EXPECT_EQ(headless::videoSnapshot(), blank);
  open_window(10, 5, 50, 12, 15, 4, 0, 0);
  // Taken again after opening, as a window without a frame may change the screen itself; the
  // caption call must add nothing to that.
  auto before = headless::videoSnapshot();
  drawFrameCaption("Title", 't', 'l');
  EXPECT_EQ(headless::videoSnapshot(), before);
}

}  // namespace
