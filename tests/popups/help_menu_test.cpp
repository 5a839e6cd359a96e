// The item menu of a help page: its key table, the selection's movement and
// its colours.
#include <string>
#include <vector>

#include "popups/help_menu.h"
#include "popups/help_test_support.h"
#include "ui/key_codes.h"
#include "ui/screen.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"

namespace {

using headless::attrAt;

// Runs runHelpItemMenu on a scripted keyboard and checks the topic it returns, the keys that end
// it and the attributes it draws. Each test fills popupsState.helpItems through items(), queues
// its keys and then starts the menu, which blocks until one of them ends it. The menu empties the
// item table as it returns, so items() has to come before each run. Callbacks queued between the
// keys read the screen while the menu waits.
class HelpMenuTest : public HelpTest {
 protected:
  // Items one a row from row 1 of a text area at (10, 5), with topics
  // 100 + their index, so that Enter tells which one is selected.
  void items(const std::vector<std::string>& texts) {
    ui_state.screen.win_left = 10;
    ui_state.screen.win_top = 5;
    ui_state.screen.win_right = 60;
    ui_state.screen.win_bottom = 20;
    ASSERT_TRUE(allocateHelpItems(static_cast<int>(texts.size())));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      popupsState.helpItems[i] = {static_cast<int16_t>(i + 1), 1, static_cast<int16_t>(100 + i), {}};
      std::snprintf(popupsState.helpItems[i].text, sizeof popupsState.helpItems[i].text, "%s", texts[i].c_str());
    }
  }
  // The keys are queued first because the menu blocks until one of them ends it; the last key must
  // do that. Items are drawn 14 on 4, the selection 7 on 0.
  int run(const std::vector<int>& keys, int count, int step) {
    for (int k : keys) pc().key(k);
    return runHelpItemMenu(static_cast<int16_t>(count), static_cast<int16_t>(step), 14, 4, 7, 0);
  }
};

// Alpha, Apple and able, at 0, 2 and 4, share a first letter, so repeated 'a' goes 0, 2, 4, 0;
// beta alone begins with b.
const std::vector<std::string> kSeven = {"Alpha", "beta", "Apple", "Gamma", "able", "Delta", "Echo"};

// Where the selection ends after the keys (then Enter), on seven items
// with step 3, or on a dozen items.
TEST_F(HelpMenuTest, KeysMoveTheSelectionAndWrapOnce) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int count, step, selected;
  };
  // Moves wrap by the count: with 7 items and step 3, three times right goes 0, 3, 6, then 9 - 7 =
  // 2, and left from 0 gives -3 + 7 = 4. Page keys move by count/10 in whole numbers, 0 for 7
  // items and 1 for 12.
  const Case cases[] = {
      {"nothing", {}, 7, 3, 0},
      {"down twice", {kKeyDown, kKeyDown}, 7, 3, 2},
      {"up from the first", {kKeyUp}, 7, 3, 6},
      {"down from the last", {kKeyEnd, kKeyDown}, 7, 3, 0},
      {"right by the step", {kKeyRight}, 7, 3, 3},
      {"right past the end", {kKeyRight, kKeyRight, kKeyRight}, 7, 3, 2},
      {"left from the first", {kKeyLeft}, 7, 3, 4},
      {"home", {kKeyDown, kKeyDown, kKeyHome}, 7, 3, 0},
      {"end", {kKeyEnd}, 7, 3, 6},
      {"page keys under ten items", {kKeyPgDn, kKeyPgDn, kKeyPgUp}, 7, 3, 0},
      {"page down by count/10", {kKeyPgDn, kKeyPgDn}, 12, 1, 2},
      {"page up wraps", {kKeyPgUp}, 12, 1, 11},
      {"step 0 keeps left and right still", {kKeyDown, kKeyRight, kKeyLeft}, 7, 0, 1},
      {"step above the count is the count", {kKeyDown, kKeyRight, kKeyRight}, 7, 9, 1},
      {"keys that mean nothing", {'1', ' ', 8, 1198, 1211}, 7, 3, 0},
      {"a letter finds the next item", {'a'}, 7, 3, 2},
      {"letters are found without regard to case", {'A', 'A'}, 7, 3, 4},
      {"the search wraps round", {'a', 'a', 'a'}, 7, 3, 0},
      {"a letter no item begins with", {kKeyDown, 'z'}, 7, 3, 1},
      {"a letter only the selection begins with", {kKeyDown, 'B'}, 7, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> texts = kSeven;
    for (int i = 7; i < c.count; ++i) texts.push_back("Item" + std::to_string(i));
    items(texts);
    std::vector<int> keys = c.keys;
    keys.push_back(kKeyEnter);
    EXPECT_EQ(run(keys, c.count, c.step), 100 + c.selected);
    EXPECT_TRUE(popupsState.helpItems.empty()) << "the menu releases its items";
  }
}

TEST_F(HelpMenuTest, EscapePlusMinusAndF1EndTheMenuWithTheirResults) {
  for (auto [key, result] : {std::pair{kKeyEsc, 0}, {int{'+'}, -1}, {int{'-'}, -2}, {kKeyF1, 2}}) {
    SCOPED_TRACE(key);
    items(kSeven);
    // Down first selects topic 101, so a result taken from the selected item would show.
    EXPECT_EQ(run({kKeyDown, key}, 7, 3), result);
    EXPECT_TRUE(popupsState.helpItems.empty());
  }
}

TEST_F(HelpMenuTest, ItemsAreDrawnInTheNormalColoursAndTheSelectionApart) {
  items(kSeven);
  std::vector<uint8_t> seen;
  pc().key(kKeyDown);
  pc().then([&] {
    for (int row = 5; row <= 7; ++row) seen.push_back(attrAt(row, 10));
    seen.push_back(attrAt(6, 13));  // the last letter of "beta"
    seen.push_back(attrAt(6, 14));  // beyond it
  });
  pc().key(kKeyEsc);
  runHelpItemMenu(7, 3, 14, 4, 7, 0);
  // 0x4E is 14 on 4 and 0x07 is 7 on 0; Down has put the selection on row 6.
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x4E, 0x07, 0x4E, 0x07, 0x07}));
  EXPECT_EQ(headless::rowText(6, 10, 13), "beta");
}

TEST_F(HelpMenuTest, MonochromeUsesGreyOnBlackAndInverseSelection) {
  machine(25, true);
  detect_display_kind();
  items(kSeven);
  std::vector<uint8_t> seen;
  pc().then([&] { seen = {attrAt(5, 10), attrAt(6, 10)}; });
  pc().key(kKeyEsc);
  // The same colours are passed as on a colour display, yet the selection comes out as 0x70 and
  // the other item as 0x07.
  runHelpItemMenu(7, 3, 14, 4, 7, 0);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0x70, 0x07}));
}

}  // namespace
