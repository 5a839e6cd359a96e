// Help with the mouse: a click on a cross-reference item follows it, the
// wheel pages.
#include <string>
#include <vector>

#include "popups/help.h"
#include "popups/help_menu.h"
#include "popups/help_test_support.h"
#include "ui/screen.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"

class HelpMouseTest : public HelpTest {};

TEST_F(HelpMouseTest, ClickOnAnItemFollowsItAndTheWheelPages) {
  // Items on rows 1..3 of a text area whose top-left cell is (5, 10), topics
  // 100 + their index; Enter at the end tells that the menu went on.
  const struct {
    int row, col;
    int kind;  // 0 a left press, 1 a right press, 2 wheel down, 3 wheel up
    int result;
    const char* what;
  } cases[] = {
      {5, 10, 0, 100, "first character of item 0"},
      {7, 14, 0, 102, "last character of item 2"},
      {7, 15, 0, 100, "just after it: nothing, Enter takes item 0"},
      {6, 9, 0, 100, "just before item 1"},
      {6, 11, 1, 100, "right button"},
      {12, 40, 2, -1, "wheel down: next page"},
      {12, 40, 3, -2, "wheel up: previous page"},
  };
  for (const auto& c : cases) {
    machine(25);
    ui_state.screen.win_left = 10;
    ui_state.screen.win_top = 5;
    ui_state.screen.win_right = 60;
    ui_state.screen.win_bottom = 20;
    ASSERT_TRUE(allocateHelpItems(3));
    const char* texts[] = {"Alpha", "Beta", "Gamma"};
    for (int i = 0; i < 3; ++i) {
      popupsState.helpItems[i] = {static_cast<int16_t>(i + 1), 1, static_cast<int16_t>(100 + i), {}};
      std::snprintf(popupsState.helpItems[i].text, sizeof popupsState.helpItems[i].text, "%s", texts[i]);
    }
    if (c.kind <= 1) pc().click(c.row, c.col, c.kind == 1 ? 2 : 0);
    else pc().wheel(c.row, c.col, c.kind == 2);
    pc().key(13);
    EXPECT_EQ(runHelpItemMenu(3, 1, 14, 4, 7, 0), c.result) << c.what;
  }
}

TEST_F(HelpMouseTest, WheelPagesAPageWithoutItems) {
  writeHelp({page("One", {"first"}), page("Two", {"second"})}, {1, 2});
  ASSERT_EQ(loadTestHelp(), 0);
  std::vector<std::string> titles;
  pc().then([&] { titles.push_back(captionOnScreen()); });
  pc().wheel(10, 30, true);
  pc().then([&] { titles.push_back(captionOnScreen()); });
  pc().wheel(10, 30, false);
  pc().then([&] { titles.push_back(captionOnScreen()); });
  pc().click(10, 30);  // a click on a page without items does nothing
  pc().key(27);
  EXPECT_EQ(showHelp(""), 0);
  EXPECT_EQ(titles, (std::vector<std::string>{"One", "Two", "One"}));
}
