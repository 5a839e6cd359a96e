#include "app/start.h"

#include "colors/color_settings.h"
#include "common/help_topic.h"
#include "mo_cfg_version.h"
#include "platform/pc/pc.h"
#include "support/fixture.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/ui_state.h"
#include "common/common_state.h"
#include "colors/colors_state.h"

using headless::attrAt;
using headless::rowText;
using testing_support::runToExit;

class StartTest : public MachineTest {};

TEST_F(StartTest, MenuScreenThenAnyOtherKeyExitsThroughBanner) {
  std::vector<std::string> atMenu;
  pc().then([&] { atMenu = headless::screenText(); });
  pc().key(27);
  EXPECT_EQ(runToExit(runMoCfg), 0);

  ASSERT_EQ(atMenu.size(), 25u);
  EXPECT_EQ(atMenu[2].substr(0, 15), std::string(kMoCfgBanner) + " ");
  EXPECT_EQ(atMenu[5].substr(0, 17), " 1. Key Bindings ");
  EXPECT_EQ(atMenu[6].substr(0, 20), " 2. Color Selection ");
  EXPECT_EQ(atMenu[7], std::string(80, ' '));
  EXPECT_EQ(atMenu[8].substr(0, 19), "Select (1) or (2). ");

  // After the exit path only the banner is left, grey on black, cursor at row 6.
  for (int r : {1, 2, 4, 5, 6, 7, 9}) EXPECT_EQ(rowText(r), std::string(80, ' ')) << r;
  EXPECT_EQ(rowText(3, 1, 15), std::string(kMoCfgBanner) + " ");
  EXPECT_EQ(attrAt(3, 2), 0x07);
  EXPECT_EQ(hw_cursor_row(), 6);
  EXPECT_EQ(hw_cursor_col(), 0);
  EXPECT_EQ(ui_state.screen.cursor_state, 1);
  EXPECT_EQ(ui_state.HotKeyTable.codes[0], kKeyAltS);
  EXPECT_EQ(ui_state.HotKeyTable.codes[1], kKeyAltM);
  EXPECT_EQ(ui_state.HotKeyTable.codes[2], kKeyF1);
  EXPECT_EQ(ui_state.HotKeyTable.codes[3], 0);
  EXPECT_EQ(colorsState.ColorSettings.helpFg, 15);
  EXPECT_EQ(colorsState.ColorSettings.helpBg, 4);
  EXPECT_EQ(commonState.CurrentHelpTopic, "mo_cfg");
}

TEST_F(StartTest, CursorIsHiddenAtTheMenu) {
  int state = -1;
  pc().then([&] { state = ui_state.screen.cursor_state; });
  pc().key('x');
  EXPECT_EQ(runToExit(runMoCfg), 0);
  EXPECT_EQ(state, 0);
}

// Where the terminal keeps F1, the menu says how to open the help, and
// SHIFT-F1 is a help hot key beside F1.
TEST_F(StartTest, WhereTheTerminalKeepsF1TheMenuSaysHowToOpenTheHelp) {
  pc().terminal = {"xfce4-terminal", {{"F1", "opens its help"}}, {}};
  std::string status;
  pc().then([&] { status = headless::rowTrimmed(25); });
  pc().key(27);
  EXPECT_EQ(runToExit(runMoCfg), 0);
  EXPECT_EQ(status, " xfce4-terminal keeps F1 for itself: SHIFT-F1 opens the help");
  EXPECT_EQ(ui_state.HotKeyTable.codes[2], kKeyF1);
  EXPECT_EQ(ui_state.HotKeyTable.codes[3], pc::kExtendedKeyBase + 84);  // SHIFT-F1
  EXPECT_EQ(ui_state.HotKeyTable.handlers[3], ui_state.HotKeyTable.handlers[2]);
}

// What the start found, however long (a recovered save names two paths),
// is whole on the menu: from the rows above the bottom row where one row
// does not hold it.
TEST_F(StartTest, ALongStartNoticeIsWholeOnTheMenu) {
  const std::string notice = "/home/ann/projects/editor/settings/MO.KEY changed since an interrupted save; left as "
                             "it is, its old text is in /home/ann/.local/state/mo-cfg/MO.KEY.1234.kept";
  setStartNotice(notice);
  std::vector<std::string> rows;
  pc().then([&] {
    for (int row = 20; row <= 25; ++row) rows.push_back(headless::rowTrimmed(row));
  });
  pc().key(27);
  EXPECT_EQ(runToExit(runMoCfg), 0);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0] + rows[1] + rows[2], "");
  EXPECT_EQ(rows[3] + " " + rows[4] + " " + rows[5], notice);
}
