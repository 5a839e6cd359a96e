// The key-binding editor with the mouse, and F3, which finds a key by
// pressing it.
#include <functional>
#include <string>
#include <vector>

#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "app/key_editor_view.h"
#include "support/scratch_dir.h"
#include "ui/keyboard.h"
#include "ui/ui_state.h"
#include "app/app_state.h"

using headless::attrAt;
using headless::rowText;
using headless::rowTrimmed;
using testing_support::runToExit;
using namespace key_editor_view;

namespace {

bool blinks(int k) { return attrAt(cellRow(k), cellCol(k)) & 0x80; }

}  // namespace

class KeyEditorMouseTest : public KeyEditorFixture {
 protected:
  // Mouse events, each followed by nothing waiting, as press() does.
  void click(int row, int col, int button = 0) {
    pc().click(row, col, button);
    pc().idle(1);
  }
  void doubleClick(int row, int col) {
    pc().doubleClick(row, col);
    pc().idle(1);
  }
  void wheel(int row, int col, bool down) {
    pc().wheel(row, col, down);
    pc().idle(1);
  }
};

// Where a click on a screen cell leaves the grid cursor (from F1).
TEST_F(KeyEditorMouseTest, ClickOnACellMovesTheCursorThereAndTheStatusRowFollows) {
  const struct {
    int row, col, cursor;
  } cases[] = {
      {4, 1, 0},      // F1, its first column
      {5, 13, 1},     // F2, its last column
      {4, 14, 20},    // SHIFT-F1, the next cell
      {13, 30, 49},   // ALT-J
      {23, 78, 119},  // the last cell's last column
      {23, 79, 0},    // beyond the grid: nothing
      {24, 10, 0},    // the empty row under it
      {25, 10, 0},    // the status row
      {1, 30, 0},     // the title row
  };
  for (const auto& c : cases) {
    fresh();
    click(c.row, c.col);
    int shown = -2;
    std::string status;
    check([&] {
      shown = shownCursor();
      status = rowTrimmed(25);
    });
    run();
    EXPECT_EQ(shown, c.cursor) << c.row << "," << c.col;
    std::string name = appState.KeyTable[c.cursor].name;
    EXPECT_EQ(status.substr(0, 12), std::string(12 - name.size(), ' ') + name) << c.row << "," << c.col;
  }
  // Other buttons and the wheel leave it alone.
  fresh();
  click(5, 1, 2);
  wheel(5, 1, true);
  int shown = -2;
  check([&] { shown = shownCursor(); });
  run();
  EXPECT_EQ(shown, 0);
}

TEST_F(KeyEditorMouseTest, DoubleClickTagsAsSpaceDoes) {
  doubleClick(5, 1);  // F2, bound
  bool tagged = false, moved = false;
  check([&] {
    tagged = blinks(1);
    moved = shownCursor() == 1;
  });
  doubleClick(5, 1);  // again: the tag goes
  bool cleared = false;
  check([&] { cleared = !blinks(1); });
  doubleClick(14, 1);  // CTRL-F1, free: nothing to tag
  run();
  EXPECT_TRUE(tagged);
  EXPECT_TRUE(moved);
  EXPECT_TRUE(cleared);
  EXPECT_EQ(appState.TaggedKey, -1);
}

TEST_F(KeyEditorMouseTest, ListWindowClickSelectsTheLineAndTheWheelPages) {
  press(kKeyTab);
  click(9, 30);  // line 4
  int line = -1;
  std::string name;
  check([&] {
    line = shownListLine();
    name = rowText(9, 18, 28);
  });
  wheel(9, 30, true);
  std::string paged;
  check([&] { paged = rowText(5, 18, 28); });
  wheel(9, 30, false);
  wheel(9, 30, false);  // stops at the first row
  std::string back;
  check([&] { back = rowText(5, 18, 28); });
  click(9, 16);  // the frame: nothing
  click(2, 30);  // outside the window: nothing
  int still = -1;
  check([&] { still = shownListLine(); });
  press(kKeySpace);   // tags the clicked line's key, F5
  press(kKeyEsc);
  run();
  EXPECT_EQ(line, 4);
  EXPECT_EQ(name, "         F5");
  EXPECT_EQ(paged, "   CTRL-F10");
  EXPECT_EQ(back, "         F1");
  EXPECT_EQ(still, 4);
  EXPECT_EQ(appState.TaggedKey, 4);
}

TEST_F(KeyEditorMouseTest, F3FindsTheNextKeysCell) {
  // Hot keys are not run while it waits: F1 and ALT-M are keys to find.
  bool helpRan = false;
  ui_state.HotKeyTable.codes[0] = kKeyF1;
  ui_state.HotKeyTable.handlers[0] = [] { appState.TaggedKey = 99; };
  const struct {
    int key, cursor;
  } cases[] = {
      {1253, 18},    // CTRL-F9
      {kKeyF1, 0},   // a hot key
      {27, 110},     // ESC is a key of the grid
      {1201, 52},    // ALT-M
  };
  for (const auto& c : cases) {
    press(kKeyEnd);
    press(kKeyF3);
    std::string waiting;
    check([&] { waiting = rowTrimmed(25); });
    press(c.key);
    int shown = -2;
    check([&] { shown = shownCursor(); });
    run();
    EXPECT_EQ(waiting, " Press the key to find");
    EXPECT_EQ(shown, c.cursor) << c.key;
    helpRan = helpRan || appState.TaggedKey == 99;
    fresh();
    ui_state.HotKeyTable.codes[0] = kKeyF1;
    ui_state.HotKeyTable.handlers[0] = [] { appState.TaggedKey = 99; };
  }
  EXPECT_FALSE(helpRan);
}

TEST_F(KeyEditorMouseTest, F3ShowsAKeyWithoutACellAndAnUnknownSequenceOnTheStatusRow) {
  const struct {
    std::function<void(headless::HeadlessBackend&)> input;
    std::string status;
  } cases[] = {
      {[](headless::HeadlessBackend& b) { b.key(kKeyUp); }, " That key (code 1223) has no cell in the grid"},
      {[](headless::HeadlessBackend& b) { b.unknownSequence("\033[1;9P"); },
       " Unknown key sequence: ESC [ 1 ; 9 P"},
      {[](headless::HeadlessBackend& b) { b.unknownSequence("\033[ \x01\x7f\xc3"); },
       " Unknown key sequence: ESC [ SP ^A DEL xC3"},
  };
  for (const auto& c : cases) {
    fresh();
    press(kKeyDown);
    press(kKeyF3);
    c.input(pc());
    pc().idle(1);
    std::string status;
    int shown = -2;
    check([&] {
      status = rowTrimmed(25);
      shown = shownCursor();
    });
    press(kKeyDown);  // the next key brings the status row back
    std::string after;
    check([&] { after = rowTrimmed(25); });
    run();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(after, "          F3 │ Load file");
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(attrAt(25, col), 0x1E);
  }
}

TEST_F(KeyEditorMouseTest, ClickClosesTheRefusedMoveBox) {
  press(kKeyEnter);
  bool boxShown = false;
  check([&] { boxShown = rowTrimmed(11, 7, 80).rfind(" ERROR", 0) == 0; });
  click(20, 50);
  bool boxGone = false;
  check([&] { boxGone = rowTrimmed(11).find("ERROR") == std::string::npos; });
  run();
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(boxGone);
}
