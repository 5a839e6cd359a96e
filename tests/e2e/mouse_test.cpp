// The mouse, F3's key finder and the command-line listings, in a real
// terminal (or with none).
#include <cstdio>

#include "e2e/fixture.h"

namespace {

// The key name is right-aligned in 11 columns, so "F1" comes out behind ten spaces. That padding
// keeps a wait for F1 from being met by CTRL-F1, where a "-" stands just before the "F".
std::string statusFor(const char* key) {
  char text[32];
  std::snprintf(text, sizeof text, " %11s │", key);
  return text;
}

class Mouse : public E2eTest {
 protected:
  // The screen cell where `text` begins (cell by cell), or {0, 0}.
  std::pair<int, int> cellOf(const std::string& text) {
    // Each byte of the text is compared with one cell, so only ASCII text can match. The scan goes
    // row by row from the top and returns the first match. Rows and columns count from 1, which
    // leaves {0, 0} free to mean not found.
    e2e::Terminal& t = term();
    // The column limit keeps the whole text on the row: nine characters on an 80-column screen
    // start at column 72 at the latest, as 72 + 9 - 1 = 80.
    for (int row = 1; row <= t.rows(); ++row)
      for (int col = 1; col + int(text.size()) - 1 <= t.cols(); ++col) {
        bool match = true;
        for (std::size_t i = 0; match && i < text.size(); ++i)
          match = t.cell(row, col + int(i)).text == std::string(1, text[i]);
        if (match) return {row, col};
      }
    return {0, 0};
  }
  ::testing::AssertionResult openEditor() {
    if (auto menu = startAtMenu(); !menu) return menu;
    term().press("1");
    // Waiting for F1 in the status row shows that the editor is up with its cursor on the first
    // key, so later clicks don't arrive at the menu.
    if (!term().waitForText(25, statusFor("F1")))
      return ::testing::AssertionFailure() << "no key grid:\n" << term().dump();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Mouse, ClickInTheGridMovesTheCursorAndTheModesGoOffAtExit) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  EXPECT_EQ(t.mouseMode(), 1) << "mouse reporting of clicks is on";
  EXPECT_TRUE(t.mouseEverOn());
  // F1 is on row 4 and CTRL-F1 is ten keys further down, hence row 14.
  t.click(14, 1);  // CTRL-F1
  ASSERT_TRUE(t.waitForText(25, statusFor("CTRL-F1"))) << t.dump();
  t.click(5, 20);  // SHIFT-F2
  ASSERT_TRUE(t.waitForText(25, statusFor("SHIFT-F2"))) << t.dump();
  t.click(5, 1);   // F2, twice quickly: tagged, as SPACE does
  t.click(5, 1);
  // A tagged key blinks, and column 3 of row 5 lies within F2's name.
  ASSERT_TRUE(t.waitFor([&] { return t.cell(5, 3).blink; })) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
  EXPECT_EQ(t.mouseMode(), 0) << "mouse reporting left on";
}

TEST_F(Mouse, OffWhileTheShellRunsAndOnAgainAfter) {
  // PS1 fixes the prompt, so the wait for "$ " on row 4 doesn't depend on the user's shell setup.
  ASSERT_TRUE(startAtMenu(options({"SHELL=/bin/sh", "COMSPEC=/bin/sh", "PS1=$ "})));
  e2e::Terminal& t = term();
  term().press("1");
  ASSERT_TRUE(t.waitForText(25, statusFor("F1"))) << t.dump();
  e2e::Snapshot grid = t.snapshot();
  t.press("Alt-s");
  ASSERT_TRUE(t.waitForText(4, "$ ")) << t.dump();
  // The mode is read only once the prompt is up, when the shell surely has the terminal.
  EXPECT_EQ(t.mouseMode(), 0);
  t.type("exit\r");
  ASSERT_TRUE(screenBackTo(grid));
  EXPECT_EQ(t.mouseMode(), 1);
  // The click proves that reports reach the editor again, beyond the mode merely being set.
  t.click(6, 1);  // F3
  ASSERT_TRUE(t.waitForText(25, statusFor("F3"))) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// --no-mouse: no mouse mode is ever set, through the editor, a shell and
// the way out.
TEST_F(Mouse, NoMouseNeverTurnsReportingOn) {
  e2e::Options o = options({"SHELL=/bin/sh", "COMSPEC=/bin/sh", "PS1=$ "});
  o.args = {"--no-mouse"};
  ASSERT_TRUE(startAtMenu(o));
  e2e::Terminal& t = term();
  t.press("1");
  ASSERT_TRUE(t.waitForText(25, statusFor("F1"))) << t.dump();
  e2e::Snapshot grid = t.snapshot();
  t.press("Alt-s");
  ASSERT_TRUE(t.waitForText(4, "$ ")) << t.dump();
  t.type("exit\r");
  ASSERT_TRUE(screenBackTo(grid));
  ASSERT_TRUE(leaveWith("Esc"));
  // A final mode of 0 would also fit a program that switched reporting on and off again, so the
  // test asks whether it was ever on. Asking after the exit covers the way out too.
  EXPECT_FALSE(t.mouseEverOn());
}

TEST_F(Mouse, F3ShowsWhatTheTerminalSentForAnUnknownKey) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  // The second is README's example.
  for (auto [bytes, shown] : {std::pair{"\033[99~", "ESC [ 9 9 ~"}, std::pair{"\033[1;5E", "ESC [ 1 ; 5 E"}}) {
    // F3 is pressed anew in each round, because one key sequence ends the search.
    t.press("F3");
    ASSERT_TRUE(t.waitForText(25, " Press the key to find")) << t.dump();
    t.sendRaw(bytes);
    ASSERT_TRUE(t.waitForText(25, std::string(" Unknown key sequence: ") + shown)) << t.dump();
  }
  t.press("F3");
  ASSERT_TRUE(t.waitForText(25, " Press the key to find")) << t.dump();
  // A known key moves the cursor to its place in the grid instead of showing its bytes.
  t.press("Ctrl-F9");
  ASSERT_TRUE(t.waitForText(25, statusFor("CTRL-F9"))) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

TEST_F(Mouse, ClickOnAHelpItemFollowsItAndOnThePreviewSelectsItsItem) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  e2e::Snapshot grid = t.snapshot();
  t.press("F1");
  ASSERT_GT(waitForTextAnywhere("Mouse, F3"), 0) << t.dump();
  // The wait above has already found the text, so {0, 0} isn't expected here. The click goes two
  // columns in, inside the item.
  auto [row, col] = cellOf("Mouse, F3");
  t.click(row, col + 2);
  ASSERT_GT(waitForTextAnywhere("The Mouse, F3 and the Command Line"), 0) << t.dump();
  t.press("Esc");
  // Help drops the keys typed while it closes, before it puts the screen
  // back: once the grid is back and settled, ESC is read by the editor.
  ASSERT_TRUE(screenBackTo(grid));
  ASSERT_TRUE(leaveWith("Esc"));

  ASSERT_TRUE(startAtMenu());
  term().press("2");
  ASSERT_TRUE(term().waitForText(25, "Help - Background")) << term().dump();
  term().click(18, 55);  // the prompt field: "Pop-up Window Box - Background"
  ASSERT_TRUE(term().waitFor([&] { return term().cell(22, 1).bg == 1 && term().cell(3, 1).bg == 0; }))
      << term().dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

TEST_F(Mouse, ListingsWorkWithoutATerminal) {
  e2e::Options o = options();
  o.args = {"--list-keys"};
  e2e::PlainResult keys = e2e::runPlain(o);
  EXPECT_EQ(keys.status, 0) << keys.err;
  EXPECT_EQ(keys.err, "");
  std::vector<std::string> lines;
  // Only text ended by a newline counts as a line: "a\nb" would give just "a". The count of 72
  // therefore also requires the last line to be terminated.
  for (std::size_t at = 0, end; (end = keys.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(keys.out.substr(at, end - at));
  // This has to be an ASSERT, since a shorter list would make lines[36] read out of bounds.
  ASSERT_EQ(lines.size(), 72u) << keys.out;
  EXPECT_EQ(lines[36], "36\tSave current file\tF2");

  FILE* f = std::fopen(dir().file("MO.KEY").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("1245\r\nCTRL-F1\r\n", f);
  std::fclose(f);
  // The same options run again, now with a key file in place, and function 0 is listed with the
  // key from that file.
  keys = e2e::runPlain(o);
  EXPECT_EQ(keys.out.substr(0, keys.out.find('\n')), "0\tDelete word\tCTRL-F1");

  o.args = {"--list-colors"};
  e2e::PlainResult colors = e2e::runPlain(o);
  EXPECT_EQ(colors.status, 0) << colors.err;
  // The newlines on both sides pin a whole line, so neither an entry 130 nor a value 41 could
  // match.
  EXPECT_NE(colors.out.find("\n30\thelpBg\t4\n"), std::string::npos) << colors.out;

  o.args = {"--help"};
  e2e::PlainResult help = e2e::runPlain(o);
  for (const char* option : {"--list-keys", "--list-colors", "--pc-palette"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
