// The mouse, F3's key finder and the command-line listings, in a real
// terminal (or with none).
#include <cstdio>

#include "e2e/fixture.h"

namespace {

std::string statusFor(const char* key) {
  char text[32];
  std::snprintf(text, sizeof text, " %11s │", key);
  return text;
}

class Mouse : public E2eTest {
 protected:
  ::testing::AssertionResult openEditor() {
    if (auto menu = startAtMenu(); !menu) return menu;
    term().press("1");
    if (!term().waitForText(25, statusFor("F1")))
      return ::testing::AssertionFailure() << "no key grid:\n" << term().dump();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Mouse, ClickInTheGridMovesTheCursorAndTheModesGoOffAtExit) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  EXPECT_EQ(t.mouseMode(), 1) << "mouse reporting of clicks is on";
  t.click(14, 1);  // CTRL-F1
  ASSERT_TRUE(t.waitForText(25, statusFor("CTRL-F1"))) << t.dump();
  t.click(5, 20);  // SHIFT-F2
  ASSERT_TRUE(t.waitForText(25, statusFor("SHIFT-F2"))) << t.dump();
  t.click(5, 1);   // F2, twice quickly: tagged, as SPACE does
  t.click(5, 1);
  ASSERT_TRUE(t.waitUntil([&] { return t.cell(5, 3).blink; })) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
  EXPECT_EQ(t.mouseMode(), 0) << "mouse reporting left on";
}

TEST_F(Mouse, F3ShowsWhatTheTerminalSentForAnUnknownKey) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  t.press("F3");
  ASSERT_TRUE(t.waitForText(25, " Press the key to find")) << t.dump();
  t.sendRaw("\033[99~");
  ASSERT_TRUE(t.waitForText(25, " Unknown key sequence: ESC [ 9 9 ~")) << t.dump();
  t.press("F3");
  ASSERT_TRUE(t.waitForText(25, " Press the key to find")) << t.dump();
  t.press("Ctrl-F9");
  ASSERT_TRUE(t.waitForText(25, statusFor("CTRL-F9"))) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

TEST_F(Mouse, ListingsWorkWithoutATerminal) {
  e2e::Options o = options();
  o.args = {"--list-keys"};
  e2e::PlainResult keys = e2e::runPlain(o);
  EXPECT_EQ(keys.status, 0) << keys.err;
  EXPECT_EQ(keys.err, "");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = keys.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(keys.out.substr(at, end - at));
  ASSERT_EQ(lines.size(), 72u) << keys.out;
  EXPECT_EQ(lines[36], "36\tSave current file\tF2");

  FILE* f = std::fopen(dir().file("MO.KEY").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("1245\r\nCTRL-F1\r\n", f);
  std::fclose(f);
  keys = e2e::runPlain(o);
  EXPECT_EQ(keys.out.substr(0, keys.out.find('\n')), "0\tDelete word\tCTRL-F1");

  o.args = {"--list-colors"};
  e2e::PlainResult colors = e2e::runPlain(o);
  EXPECT_EQ(colors.status, 0) << colors.err;
  EXPECT_NE(colors.out.find("\n30\thelpBg\t4\n"), std::string::npos) << colors.out;

  o.args = {"--help"};
  e2e::PlainResult help = e2e::runPlain(o);
  for (const char* option : {"--list-keys", "--list-colors", "--pc-palette"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
