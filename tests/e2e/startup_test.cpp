// Start-up, the main menu and the way out, in a real terminal.
#include <signal.h>
#include <sys/stat.h>

#include "e2e/fixture.h"

namespace {

// The screen of the main menu, rows 1 to 11 (the rest is blank).
const std::vector<std::string> kMenuScreen = {
    "",
    "",
    kMoCfgBanner,
    "",
    "",
    " 1. Key Bindings",
    " 2. Color Selection",
    "",
    "Select (1) or (2).",
    "",
    "",
};

class StartUp : public E2eTest {};

TEST_F(StartUp, ShowsBannerAndMenuGreyOnBlack) {
  ASSERT_TRUE(startAtMenu());
  e2e::Terminal& t = term();
  for (int row = 1; row <= 25; ++row) {
    std::string expected = row <= int(kMenuScreen.size()) ? kMenuScreen[row - 1] : "";
    EXPECT_EQ(t.rowTrimmed(row), expected) << "row " << row << "\n" << t.dump();
  }
  int wrong = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      e2e::Cell c = t.cell(row, col);
      if (c.fg != 7 || c.bg != 0 || c.blink || c.reverse) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "cells not grey on black";
  EXPECT_FALSE(t.cursor().visible);
  // Raw mode while it runs (so that the checks after exit mean something).
  EXPECT_NE(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "");
}

// Every key but 1 and 2 leaves at once: the banner stays, the cursor is shown
// at row 6, and the terminal's modes are as they were.
TEST_F(StartUp, OtherKeysLeaveWithBannerAndModesBack) {
  for (const char* key : {"Esc", "q", "Enter", "F5"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(startAtMenu());
    ASSERT_TRUE(leaveWith(key));
    e2e::Terminal& t = term();
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(t.rowTrimmed(row), row == 3 ? kMoCfgBanner : "") << "row " << row;
    e2e::Cursor c = t.cursor();
    EXPECT_EQ(c.row, 6);
    EXPECT_EQ(c.col, 1);
    EXPECT_TRUE(c.visible);
    EXPECT_EQ(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "");
  }
}

// --pc-palette where the terminal cannot show the PC's colours: no colours
// (NO_COLOR), or terminology, which shows 24-bit colours as the nearest of
// its 256. Said on standard error before the screen starts, and again below
// the banner at the end, since the screen covered it.
TEST_F(StartUp, PcPaletteWhereItCannotSaysSo) {
  const std::pair<const char*, const char*> cases[] = {
      {"NO_COLOR=1", "this terminal shows no colours here"},
      {"TERMINOLOGY=1", "terminology shows the nearest of its 256 colours"},
  };
  for (const auto& [variable, says] : cases) {
    SCOPED_TRACE(variable);
    e2e::Options o = options({variable});
    o.args = {"--pc-palette"};
    ASSERT_TRUE(startAtMenu(o));
    ASSERT_TRUE(leaveWith("q"));
    e2e::Terminal& t = term();
    EXPECT_EQ(t.rowTrimmed(3), kMoCfgBanner);
    EXPECT_EQ(t.rowTrimmed(6), std::string("mo-cfg: --pc-palette: ") + says) << t.dump();
  }
}

// The same under the terminal types of tmux and screen.
TEST_F(StartUp, RunsUnderOtherTerminalTypes) {
  for (const char* type : {"tmux-256color", "screen-256color"}) {
    SCOPED_TRACE(type);
    struct stat info;
    std::string entry = std::string("/usr/share/terminfo/") + type[0] + "/" + type;
    std::string libEntry = std::string("/lib/terminfo/") + type[0] + "/" + type;
    if (stat(entry.c_str(), &info) != 0 && stat(libEntry.c_str(), &info) != 0) continue;
    e2e::Options o = options();
    o.term = type;
    ASSERT_TRUE(startAtMenu(o));
    EXPECT_EQ(term().rowTrimmed(3), kMoCfgBanner);
    ASSERT_TRUE(leaveWith("Esc"));
    EXPECT_EQ(term().rowTrimmed(3), kMoCfgBanner);
    EXPECT_EQ(e2e::modesDiffer(term().modesBefore(), term().modesNow()), "");
  }
}

// A terminal type without a description, or whose description cannot move
// the cursor, is refused in one line with the terminal untouched. A
// description the program cannot read itself (here: its file fails to
// open) is read through ncurses, and the menu is as ever.
TEST_F(StartUp, TerminalTypeReadFromItsDescription) {
  const std::pair<const char*, const char*> refused[] = {
      {"no-such-terminal", "terminal type 'no-such-terminal' is not known or cannot be used"},
      {"dumb", "terminal type 'dumb' cannot move the cursor"},
  };
  for (const auto& [type, says] : refused) {
    SCOPED_TRACE(type);
    e2e::Options o = options();
    o.term = type;
    ASSERT_TRUE(start(o));
    ASSERT_TRUE(term().waitExit());
    EXPECT_EQ(term().exitStatus(), 1);
    EXPECT_NE(term().dump().find(says), std::string::npos) << term().dump();
    EXPECT_EQ(e2e::modesDiffer(term().modesBefore(), term().modesNow()), "");
  }
  e2e::Options o = options({"LD_PRELOAD=" MO_CFG_FAIL_CALLS_LIB, "ASAN_OPTIONS=verify_asan_link_order=0",
                            "FAIL_CALLS_PATH=terminfo/x/xterm-256color", "FAIL_CALLS_FAIL=openat:1:EIO",
                            "FAIL_CALLS_LOG=" + dir().file("calls")});
  ASSERT_TRUE(startAtMenu(o));
  EXPECT_NE(e2e::readFile(dir().file("calls")).find("openat failed"), std::string::npos);
  EXPECT_EQ(term().rowTrimmed(9), "Select (1) or (2).");
  e2e::Cell c = term().cell(9, 1);
  EXPECT_EQ(c.fg, 7);
  EXPECT_EQ(c.bg, 0);
  ASSERT_TRUE(leaveWith("Esc"));
  EXPECT_EQ(e2e::modesDiffer(term().modesBefore(), term().modesNow()), "");
}

// Ended by a signal, it still puts the terminal back and shows the cursor.
TEST_F(StartUp, TerminationSignalPutsTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    ASSERT_TRUE(startAtMenu());
    kill(term().pid(), sig);
    ASSERT_TRUE(term().waitExit()) << term().dump();
    EXPECT_NE(term().exitStatus(), 0);
    EXPECT_EQ(e2e::modesDiffer(term().modesBefore(), term().modesNow()), "");
    EXPECT_TRUE(term().cursor().visible);
  }
}

TEST_F(StartUp, SmallTerminalShowsNoticeUntilResized) {
  e2e::Options o = options();
  o.rows = 24;
  ASSERT_TRUE(start(o));
  EXPECT_GT(waitForTextAnywhere("mo-cfg needs a terminal of at least 80x25; this one is 80x24"), 0)
      << term().dump();
  term().resize(25, 80);
  ASSERT_TRUE(term().waitForText(9, "Select (1) or (2).")) << term().dump();
  EXPECT_EQ(term().rowTrimmed(3), kMoCfgBanner);
  EXPECT_EQ(term().rowTrimmed(6), " 1. Key Bindings");
  ASSERT_TRUE(leaveWith("Esc"));
}

TEST_F(StartUp, LargerTerminalShowsMenuTopLeft) {
  e2e::Options o = options();
  o.rows = 30;
  o.cols = 100;
  ASSERT_TRUE(startAtMenu(o));
  EXPECT_EQ(term().rowTrimmed(7), " 2. Color Selection");
  ASSERT_TRUE(leaveWith("Esc"));
}

TEST_F(StartUp, WithoutTerminalOneLineOnStderrAndStatus1) {
  e2e::PlainResult r = e2e::runPlain(options());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;

  // Output on a terminal, but input not: refused the same way, terminal untouched.
  e2e::Options o = options();
  o.stdinIsTerminal = false;
  ASSERT_TRUE(start(o));
  ASSERT_TRUE(term().waitExit());
  EXPECT_EQ(term().exitStatus(), 1) << term().dump();
  EXPECT_EQ(e2e::modesDiffer(term().modesBefore(), term().modesNow()), "");
}

TEST_F(StartUp, HelpAndVersionOptions) {
  e2e::Options o = options();
  o.args = {"--help"};
  e2e::PlainResult help = e2e::runPlain(o);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mo-cfg", 0), 0u) << help.out;
  o.args = {"--version"};
  e2e::PlainResult version = e2e::runPlain(o);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("mo-cfg ") + kMoCfgVersion + "\n");
}

}  // namespace
