// The colour selection screen with the mouse: a click on an item's row or
// on the part of the mock-up an item paints selects that item.
#include <string>

#include "colors/color_screen.h"
#include "support/scratch_dir.h"

using headless::attrAt;

namespace {

// The item under the selection bar (bright white on blue); -1 if not one.
int shownItem() {
  int found = -1;
  for (int i = 0; i < kColorItems; ++i) {
    if (attrAt(3 + i, 1) != 0x1F) continue;
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

}  // namespace

class ColorScreenMouseTest : public ScratchDirTest {};

TEST_F(ColorScreenMouseTest, ClickSelectsTheItemOfTheRowOrOfThePreviewCell) {
  const struct {
    int row, col, item;  // item 1 (where the bar starts here): nothing selected
    const char* what;
  } cases[] = {
      {3, 1, 0, "first label"},
      {25, 41, 22, "last label, its padding"},
      {10, 20, 7, "a label"},
      {2, 10, 1, "the empty row"},
      {1, 5, 1, "the header"},
      {3, 45, 0, "menu bar"},
      {3, 46, 2, "hot letter E"},
      {3, 60, 2, "hot letter W on the highlight bar"},
      {3, 62, 3, "the open menu's title"},
      {4, 65, 5, "menu frame"},
      {6, 65, 0, "menu entry"},
      {5, 65, 3, "selected menu entry"},
      {6, 45, 6, "active window"},
      {12, 57, 8, "inactive window, its blank column"},
      {21, 50, 10, "normal text"},
      {22, 50, 11, "current line"},
      {23, 50, 13, "blocked text"},
      {24, 45, 15, "end-of-file marker"},
      {16, 45, 16, "pop-up frame"},
      {17, 45, 18, "pop-up interior"},
      {18, 50, 20, "prompt field's first character"},
      {18, 55, 19, "prompt field"},
      {12, 65, 21, "help window"},
      {14, 65, 21, "help's highlighted line"},
      // The mock-up's coloured left column, beside the labels' padding.
      {3, 41, 0, "menu bar's left column"},
      {6, 41, 6, "active window's left border column"},
      {12, 41, 8, "inactive window's left border column"},
      {17, 41, 16, "pop-up's left border column"},
      {23, 41, 13, "blocked text's left column"},
      {4, 78, 1, "beside the mock-up"},
  };
  for (const auto& c : cases) {
    machine(25);
    pc().key(1231);  // Down: the bar on item 1
    pc().idle(1);
    pc().click(c.row, c.col);
    pc().idle(1);
    int shown = -2;
    pc().then([&] { shown = shownItem(); });
    pc().key(27);
    EXPECT_EQ(testing_support::runToExit(runColorScreen), -1);
    EXPECT_EQ(shown, c.item) << c.what;
  }
}

TEST_F(ColorScreenMouseTest, OnlyTheLeftButtonSelectsAndArrowsGoOnFromTheClickedItem) {
  pc().click(10, 5, 2);  // right button: nothing
  pc().idle(1);
  pc().click(12, 5);     // item 9
  pc().idle(1);
  pc().key(1231);        // Down
  pc().idle(1);
  int shown = -2;
  pc().then([&] { shown = shownItem(); });
  pc().key(27);
  EXPECT_EQ(testing_support::runToExit(runColorScreen), -1);
  EXPECT_EQ(shown, 10);
}
