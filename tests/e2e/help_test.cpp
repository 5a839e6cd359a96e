// F1 in a real terminal: a help page over each screen, and the screen back
// exactly after ESC.
#include "e2e/fixture.h"

namespace {

class Help : public E2eTest {
 protected:
  // Presses F1 over the current screen, checks the page is white on red and
  // returns its text (the cells it changed); ESC then restores the screen.
  std::string helpPageOver(const std::string& where) {
    SCOPED_TRACE(where);
    e2e::Terminal& t = term();
    e2e::Snapshot before = t.snapshot();
    t.press("F1");
    int row = waitForTextAnywhere("(ESC) EXIT");
    EXPECT_GT(row, 0) << "no help page:\n" << t.dump();
    if (row == 0) return "";
    e2e::Snapshot page = t.snapshot();
    std::string text;
    int changed = 0, whiteOnRed = 0;
    for (std::size_t i = 0; i < page.cells.size(); ++i) {
      if (page.cells[i] == before.cells[i]) continue;
      ++changed;
      text += page.cells[i].text;
      if (page.cells[i].fg == 15 && page.cells[i].bg == 4) ++whiteOnRed;
    }
    int col = 1;
    while (col < 80 && t.rowText(row, col).rfind("(ESC) EXIT", 0) != 0) ++col;
    EXPECT_EQ(t.cell(row, col).fg, 15) << "caption";
    EXPECT_EQ(t.cell(row, col).bg, 4) << "caption";
    EXPECT_GT(changed, 100) << t.dump();
    EXPECT_GE(whiteOnRed * 10, changed * 6) << "the page is not white on red:\n" << t.dump();
    t.press("Esc");
    EXPECT_TRUE(screenBackTo(before));
    EXPECT_EQ(t.cursor().visible, before.cursor.visible);
    return text;
  }
};

TEST_F(Help, PagesOfMenuKeyEditorAndColourScreen) {
  ASSERT_TRUE(startAtMenu());
  std::string menuPage = helpPageOver("menu");
  ASSERT_TRUE(leaveWith("Esc"));

  ASSERT_TRUE(startAtMenu());
  term().press("1");
  ASSERT_TRUE(term().waitForText(25, "          F1 │")) << term().dump();
  std::string keysPage = helpPageOver("key editor");
  ASSERT_TRUE(leaveWith("Esc"));

  ASSERT_TRUE(startAtMenu());
  term().press("2");
  ASSERT_TRUE(term().waitForText(25, "Help - Background")) << term().dump();
  std::string colorsPage = helpPageOver("colour screen");
  ASSERT_TRUE(leaveWith("Esc"));

  EXPECT_NE(menuPage, keysPage);
  EXPECT_NE(menuPage, colorsPage);
  EXPECT_NE(keysPage, colorsPage);
}

}  // namespace
