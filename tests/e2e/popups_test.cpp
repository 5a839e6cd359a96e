// ALT-M (system information) and ALT-S (the shell) at the main menu, in a
// real terminal.
#include <sys/stat.h>

#include <ctime>
#include <set>

#include "e2e/fixture.h"

namespace {

// The date and time texts the window shows for a moment: "MM-DD-YY" and
// "hh:mma"/"hh:mmp" in 12-hour form (0 and 12 shown as 00 and 12).
void addClockTexts(std::time_t when, std::set<std::string>& dates, std::set<std::string>& times) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100);
  dates.insert(text);
  int hour = local.tm_hour > 12 ? local.tm_hour - 12 : local.tm_hour;
  char suffix = local.tm_hour >= 12 ? 'p' : 'a';
  std::snprintf(text, sizeof text, "%02d:%02d%c", hour, local.tm_min, suffix);
  times.insert(text);
}

bool allDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

class Popups : public E2eTest {};

TEST_F(Popups, SystemInformationAtTheMenu) {
  ASSERT_TRUE(startAtMenu());
  e2e::Terminal& t = term();
  e2e::Snapshot menu = t.snapshot();
  std::set<std::string> dates, times;
  addClockTexts(std::time(nullptr), dates, times);
  t.press("Alt-m");
  ASSERT_TRUE(t.waitForText(17, "  SYSTEM TIME: ", 12)) << t.dump();
  addClockTexts(std::time(nullptr), dates, times);

  // The window: columns 10 to 70, rows 11 to 22, black on grey; its frame
  // one column inside.
  EXPECT_EQ(t.rowText(11, 10, 12), " ┌─");
  EXPECT_EQ(t.rowText(22, 68, 70), "─┘ ") << t.dump();
  EXPECT_EQ(t.cell(11, 10).bg, 7);
  EXPECT_EQ(t.cell(12, 12).fg, 0);
  EXPECT_EQ(t.cell(12, 12).bg, 7);
  const char* labels[6] = {"    NEAR FREE: ", "     FAR FREE: ", "    NEAR HEAP: ",
                           "     FAR HEAP: ", "  SYSTEM DATE: ", "  SYSTEM TIME: "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t.rowText(12 + i, 12, 26), labels[i]) << t.dump();
  auto value = [&](int row) {
    std::string v = t.rowText(row, 27, 38);
    return v.substr(0, v.find(' '));
  };
  EXPECT_TRUE(allDigits(value(12))) << value(12);
  EXPECT_TRUE(allDigits(value(13))) << value(13);
  EXPECT_EQ(value(14), "*OK*");
  EXPECT_EQ(value(15), "*OK*");
  EXPECT_TRUE(dates.count(value(16))) << value(16);
  EXPECT_TRUE(times.count(value(17))) << value(17);
  // The terminal: the harness's answers name none; TERM does.
  EXPECT_EQ(t.rowText(18, 12, 68), "     TERMINAL: xterm" + std::string(37, ' '));
  EXPECT_EQ(t.rowText(19, 12, 68), "     KNOWN BY: TERM=xterm-256color" + std::string(23, ' '));
  EXPECT_EQ(t.rowText(20, 12, 68), "    KEPT KEYS: none" + std::string(38, ' '));

  // A key closes it (and is not taken as a menu choice).
  t.press("x");
  ASSERT_TRUE(screenBackTo(menu));
  EXPECT_FALSE(t.cursor().visible);
  EXPECT_FALSE(t.exited());
  ASSERT_TRUE(leaveWith("Esc"));
}

// A terminal known by its variable: named, with what told it and the keys
// it keeps.
TEST_F(Popups, SystemInformationNamesTheTerminal) {
  ASSERT_TRUE(startAtMenu(options({"TERM_PROGRAM=tmux"})));
  e2e::Terminal& t = term();
  t.press("Alt-m");
  ASSERT_TRUE(t.waitForText(17, "  SYSTEM TIME: ", 12)) << t.dump();
  auto row = [&](int r) {
    std::string text = t.rowText(r, 12, 68);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(row(18), "     TERMINAL: tmux");
  EXPECT_EQ(row(19), "     KNOWN BY: the variable TERM_PROGRAM=tmux");
  EXPECT_EQ(row(20), "    KEPT KEYS: CTRL-B CTRL-CR CTRL--");
  EXPECT_EQ(t.rowText(22, 68, 70), "─┘ ") << t.dump();
  t.press("x");
  ASSERT_TRUE(leaveWith("Esc"));
}

// The shell's environment: /bin/sh with a plain prompt.
std::vector<std::string> shellEnv() {
  return {"SHELL=/bin/sh", "COMSPEC=/bin/sh", "PS1=$ "};
}

TEST_F(Popups, ShellAtTheMenuAndBack) {
  ASSERT_TRUE(startAtMenu(options(shellEnv())));
  e2e::Terminal& t = term();
  e2e::Snapshot menu = t.snapshot();
  t.press("Alt-s");
  ASSERT_TRUE(t.waitForText(1, "Type EXIT to return to MOREL...")) << t.dump();
  EXPECT_EQ(t.cell(1, 1).fg, 14);  // yellow on black
  ASSERT_TRUE(t.waitForText(4, "$ ")) << t.dump();
  EXPECT_EQ(t.rowTrimmed(2), "");
  EXPECT_EQ(t.rowTrimmed(3), "");
  e2e::Cursor at = t.cursor();
  EXPECT_EQ(at.row, 4);
  EXPECT_EQ(at.col, 3);
  EXPECT_TRUE(at.visible);
  // The shell has the terminal in its normal modes.
  EXPECT_EQ(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "");
  t.type("echo hi\r");
  ASSERT_TRUE(t.waitForText(5, "hi")) << t.dump();
  ASSERT_TRUE(t.waitForText(6, "$ ")) << t.dump();
  t.type("exit\r");
  ASSERT_TRUE(screenBackTo(menu));
  EXPECT_FALSE(t.cursor().visible);
  ASSERT_TRUE(leaveWith("Esc"));
}

// A "$MO$.$$$" left in the working directory is deleted after the shell.
TEST_F(Popups, ShellDeletesItsTemporaryFile) {
  ASSERT_TRUE(startAtMenu(options(shellEnv())));
  e2e::Terminal& t = term();
  e2e::Snapshot menu = t.snapshot();
  t.press("Alt-s");
  ASSERT_TRUE(t.waitForText(4, "$ ")) << t.dump();
  t.type("echo x > '$MO$.$$$' && echo done\r");
  ASSERT_TRUE(t.waitForText(5, "done")) << t.dump();
  struct stat info;
  ASSERT_EQ(stat(dir().file("$MO$.$$$").c_str(), &info), 0);
  t.type("exit\r");
  ASSERT_TRUE(screenBackTo(menu));
  EXPECT_NE(stat(dir().file("$MO$.$$$").c_str(), &info), 0) << "$MO$.$$$ left behind";
  ASSERT_TRUE(leaveWith("Esc"));
}

}  // namespace
