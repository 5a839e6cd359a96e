// The glue between the program and the terminal, in a real terminal: the
// lone Esc, stop and continue, NO_COLOR, the PC's colours, xterm's
// modifyOtherKeys.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "e2e/fixture.h"

namespace {

class TerminalGlue : public E2eTest {
 protected:
  // Opens the key editor from the menu and waits for its grid.
  ::testing::AssertionResult openEditor(e2e::Options o) {
    if (auto menu = startAtMenu(std::move(o)); !menu) return menu;
    term().press("1");
    if (!term().waitForText(1, " Key Bindings │") ||
        !term().waitForText(25, "          F1 │"))
      return ::testing::AssertionFailure() << "no key grid:\n" << term().dump();
    return ::testing::AssertionSuccess();
  }
};

// A lone Esc is the Esc key as soon as the short wait for the rest of a
// sequence is over: Esc and a key typed 0.3 s later are two keys,
// not Alt and that key. The pause is the user's, the thing under test; no
// step waits on it.
TEST_F(TerminalGlue, LoneEscIsTakenAloneAfterItsShortWait) {
  ASSERT_TRUE(startAtMenu());
  e2e::Terminal& t = term();
  t.press("F1");
  ASSERT_GT(waitForTextAnywhere("(ESC) EXIT"), 0) << t.dump();
  t.press("Esc");  // closes the help page
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.press("1");    // opens the key editor; ESC 1 would be ALT-1, ignored by help
  ASSERT_TRUE(t.waitForText(1, " Key Bindings │")) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// SIGTSTP puts the terminal back before the program stops; SIGCONT takes it
// again and draws the whole screen over whatever the shell wrote meanwhile.
TEST_F(TerminalGlue, StopPutsTerminalBackAndContinueRedraws) {
  e2e::Options o = options();
  o.jobControl = true;
  ASSERT_TRUE(openEditor(o));
  e2e::Terminal& t = term();
  e2e::Snapshot grid = t.snapshot();
  ASSERT_GE(t.modifyOtherKeys(), 1);

  kill(t.pid(), SIGTSTP);
  ASSERT_TRUE(t.waitFor([&] { return t.stopped(); })) << "not stopped\n" << t.dump();
  EXPECT_EQ(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "") << "modes not put back";
  EXPECT_TRUE(t.cursor().visible);
  EXPECT_EQ(t.modifyOtherKeys(), 0);
  EXPECT_EQ(t.cell(2, 1).fg, 7) << "attributes not reset";
  EXPECT_EQ(t.cell(2, 1).bg, 0) << "attributes not reset";

  // The shell, while the program is stopped.
  t.writeToTerminal("\033[m\033[H\033[2J$ fg\r\n");
  ASSERT_TRUE(t.waitForText(1, "$ fg")) << t.dump();

  kill(t.pid(), SIGCONT);
  ASSERT_TRUE(screenBackTo(grid));
  EXPECT_NE(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "") << "not raw again";
  EXPECT_GE(t.modifyOtherKeys(), 1);
  // Keys work as before.
  t.press("Down");
  ASSERT_TRUE(t.waitForText(25, "          F2 │")) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// NO_COLOR set and not empty: no colour is sent, the screens show in
// reverse and normal text; set but empty: colours as usual.
TEST_F(TerminalGlue, NoColorMeansMonochrome) {
  for (bool mono : {true, false}) {
    SCOPED_TRACE(mono ? "NO_COLOR=1" : "NO_COLOR=");
    ASSERT_TRUE(openEditor(options({mono ? "NO_COLOR=1" : "NO_COLOR="})));
    e2e::Terminal& t = term();
    // The title bar is bright white on blue, the grid cursor on F1 blue.
    e2e::Cell title = t.cell(1, 1), cursor = t.cell(4, 3);
    if (mono) {
      int coloured = 0;
      for (int row = 1; row <= t.rows(); ++row)
        for (int col = 1; col <= t.cols(); ++col) {
          e2e::Cell c = t.cell(row, col);
          if (!c.fgDefault || !c.bgDefault) ++coloured;
        }
      EXPECT_EQ(coloured, 0) << "cells sent in colour";
      EXPECT_TRUE(title.reverse);
      EXPECT_TRUE(cursor.reverse);
      EXPECT_FALSE(t.cell(4, 20).reverse) << "grey on black stays normal";
    } else {
      EXPECT_EQ(title.bg, 1);
      EXPECT_EQ(title.fg, 15);
      EXPECT_FALSE(title.reverse);
      EXPECT_EQ(cursor.bg, 1);
    }
    ASSERT_TRUE(leaveWith("Esc"));
  }
}

// --pc-palette: where the terminal shows 24-bit colour the PC's exact colours
// in 24-bit form, the terminal's palette untouched; elsewhere the palette
// set to the PC's for the run and put back at the end. Either way the key
// grid's used key is grey and its free key white.
TEST_F(TerminalGlue, PcPaletteInTwentyFourBitColourOrInThePalette) {
  struct Case {
    const char* what;
    const char* term;
    std::vector<std::string> env;
    bool direct;
  };
  const Case cases[] = {
      {"COLORTERM=truecolor", "xterm-256color", {"COLORTERM=truecolor"}, true},
      {"COLORTERM=24bit", "xterm", {"COLORTERM=24bit"}, true},
      {"the description says RGB", "xterm-direct", {}, true},
      {"no 24-bit colour", "xterm-256color", {"COLORTERM=256color"}, false},
  };
  std::FILE* f = std::fopen(dir().file("MO.KEY").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("1245\r\nCTRL-F1\r\n", f);  // the first function on CTRL-F1, the rest on no key
  std::fclose(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Options o = options(c.env);
    o.term = c.term;
    o.args = {"--pc-palette"};
    ASSERT_TRUE(openEditor(o));
    e2e::Terminal& t = term();
    // The cells' names: CTRL-F1 in use, F2 free (each with the "*" of a key
    // that differs from the defaults).
    auto at = [&](const std::string& name) {
      for (int row = 4; row <= 23; ++row)
        if (std::size_t col = t.rowText(row).find("  " + name + "*"); col != std::string::npos)
          return e2e::Cell(t.cell(row, int(col) + 3));
      ADD_FAILURE() << name << " not in the grid:\n" << t.dump();
      return e2e::Cell();
    };
    e2e::Cell used = at("CTRL-F1"), free = at("F2");
    EXPECT_EQ(used.fg, 7);
    EXPECT_EQ(free.fg, 15);
    EXPECT_EQ(free.bg, 0);
    if (c.direct) {
      EXPECT_EQ(used.fgRgb, 0xAAAAAA);
      EXPECT_EQ(free.fgRgb, 0xFFFFFF);
      EXPECT_EQ(free.bgRgb, 0x000000);
      EXPECT_EQ(t.cell(1, 1).bgRgb, 0x0000AA) << "the title bar";
      EXPECT_EQ(t.paletteSets(), 0);
    } else {
      EXPECT_EQ(used.fgRgb, -1);
      EXPECT_EQ(free.fgRgb, -1);
      EXPECT_EQ(t.paletteSets(), 16);
    }
    ASSERT_TRUE(leaveWith("Esc"));
    EXPECT_EQ(t.paletteResets() > 0, !c.direct);
  }
}

// xterm's modifyOtherKeys is on while the program runs (so that keys such
// as Ctrl-Enter reach it) and off again once it has ended (leaveWith checks).
TEST_F(TerminalGlue, ModifyOtherKeysOnWhileRunningOffAtExit) {
  ASSERT_TRUE(startAtMenu());
  EXPECT_GE(term().modifyOtherKeys(), 1);
  ASSERT_TRUE(leaveWith("Esc"));
}

}  // namespace
