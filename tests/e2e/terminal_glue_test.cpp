// The glue between the program and the terminal, in a real terminal: the
// lone Esc, stop and continue, NO_COLOR, xterm's modifyOtherKeys.
#include <signal.h>

#include <chrono>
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

// xterm's modifyOtherKeys is on while the program runs (so that keys such
// as Ctrl-Enter reach it) and off again once it has ended (leaveWith checks).
TEST_F(TerminalGlue, ModifyOtherKeysOnWhileRunningOffAtExit) {
  ASSERT_TRUE(startAtMenu());
  EXPECT_GE(term().modifyOtherKeys(), 1);
  ASSERT_TRUE(leaveWith("Esc"));
}

}  // namespace
