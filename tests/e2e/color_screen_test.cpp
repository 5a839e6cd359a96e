// The colour selection screen (menu 2) in a real terminal: schemes and save.
#include "e2e/fixture.h"

namespace {

// An item's row: its label padded to 41 columns, the mock-up from column 42.
std::string itemRow(const std::string& label, const std::string& mockUp) {
  return label + std::string(41 - label.size(), ' ') + mockUp;
}

class ColorScreen : public E2eTest {
 protected:
  // Opens the colour screen from the menu and waits for its last label.
  ::testing::AssertionResult openColors() {
    if (auto menu = startAtMenu(); !menu) return menu;
    term().press("2");
    if (!term().waitForText(25, "Help - Background"))
      return ::testing::AssertionFailure() << "no colour screen:\n" << term().dump();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(ColorScreen, ShowsItemsAndMockUp) {
  ASSERT_TRUE(openColors());
  e2e::Terminal& t = term();
  EXPECT_EQ(t.rowTrimmed(1),
            " Set Colors │ (D) Default │ (F1) Help │ (F2) Save │ ▲ ▼ Select │ ◄ ► Change");
  EXPECT_EQ(t.cell(1, 80).bg, 1);  // the header bar, white on blue
  EXPECT_EQ(t.rowTrimmed(3), itemRow("Status Bar - Foreground", "≡ │ Edit │ File │ Window │ Locate │"));
  EXPECT_EQ(t.rowTrimmed(16), itemRow("Block - Foreground", "╔ POP-UP ═══════════════════════╗"));
  EXPECT_EQ(t.rowTrimmed(24), itemRow("Help - Foreground", "═[ End-of-File ]═"));
  // The selection bar on item 0, columns 1 to 36, white on blue.
  EXPECT_EQ(t.cell(3, 1).fg, 15);
  EXPECT_EQ(t.cell(3, 36).bg, 1);
  EXPECT_EQ(t.cell(3, 37).bg, 0);
  // Without MO.CFG the HELP window is the only coloured part: 15 on 4,
  // "Highlighted" in yellow.
  EXPECT_EQ(t.cell(12, 62).fg, 15);
  EXPECT_EQ(t.cell(12, 62).bg, 4);
  EXPECT_EQ(t.cell(14, 62).fg, 14);
  ASSERT_TRUE(leaveWith("Esc"));
  EXPECT_EQ(e2e::readFile(dir().file("MO.CFG")), "") << "ESC must not save";
}

TEST_F(ColorScreen, FourSchemesThenSave) {
  ASSERT_TRUE(openColors());
  e2e::Terminal& t = term();
  // Each D applies the next scheme; the menu bar's background (row 3) and
  // the open menu title's (" Window ", columns 59 to 66) tell them apart.
  struct Seen {
    int bar;
    int title;
  };
  const Seen schemes[4] = {{7, 0}, {3, 4}, {7, 3}, {1, 5}};
  for (int k = 0; k < 4; ++k) {
    t.press("D");
    ASSERT_TRUE(t.waitFor([&] {
      return t.cell(3, 44).bg == schemes[k].bar && t.cell(3, 62).bg == schemes[k].title;
    })) << "scheme " << k + 1 << "\n" << t.dump();
  }
  int bells = t.bells();
  ASSERT_TRUE(leaveWith("Alt-x"));
  EXPECT_GT(t.bells(), bells) << "the save did not beep";
  bool crlf = false;
  std::vector<std::string> lines = e2e::dosLines(e2e::readFile(dir().file("MO.CFG")), &crlf);
  EXPECT_TRUE(crlf);
  EXPECT_EQ(lines, (std::vector<std::string>{"0",  "1",  "100", "1", "8",  "1",  "59", "0",
                                             "14", "1",  "11",  "3", "0",  "6",  "0",  "7",
                                             "2",  "14", "0",   "15", "15", "6",  "14", "1",
                                             "11", "14", "5",   "7", "15", "4",  "0",  "0"}))
      << t.dump() << "\nin the directory:\n" << listing();
}

}  // namespace

// The title row counts the lines not yet saved; F2 says on row 2 that it
// saved; ESC leaves at once with the change after it unsaved.
TEST_F(ColorScreen, TheTitleRowCountsWhatIsNotSavedAndF2SaysSaved) {
  ASSERT_TRUE(openColors());
  e2e::Terminal& t = term();
  t.press("Right");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("(F2) Save 1 change│") != std::string::npos; })) << t.dump();
  t.press("F2");
  ASSERT_TRUE(t.waitForText(2, " saved MO.CFG")) << t.dump();
  EXPECT_EQ(t.rowText(1).find("change"), std::string::npos) << t.dump();
  t.press("Right");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("(F2) Save 1 change│") != std::string::npos; })) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
  // statusBarFg, line 9, as the first Right left it: the second not saved.
  std::string saved = e2e::readFile(dir().file("MO.CFG"));
  std::size_t at = 0;
  for (int line = 1; line < 9; ++line) at = saved.find("\r\n", at) + 2;
  EXPECT_EQ(saved.substr(at, saved.find("\r\n", at) - at), "1") << saved;
}
