#include "popups/shell.h"

#include <unistd.h>

#include "colors/color_settings.h"
#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"
#include "popups/critical_error.h"
#include "popups/launcher_fixture.h"
#include "ui/screen.h"
#include "ui/keyboard.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"
#include "colors/colors_state.h"

using headless::attrAt;
using headless::rowText;

namespace {

class ShellTest : public LauncherTest {
 protected:
  // A screen worth putting back: text in several colours, cursor hidden.
  void drawSomething() {
    set_colors(15, 1, 3);
    clear_window();
    write_text(" MO-CFG, v1.10\n\n 1. Key Bindings\n 2. Color Selection");
    set_colors(14, 4, 3);
    paint_rect(1, 25, 80, 25);
    hide_cursor();
    set_cursor(6, 20);
  }

  struct Seen {
    std::vector<std::string> rows;  // rows 1 to 4 while the child ran
    uint8_t messageAttr = 0;
    int hwRow = 0, hwCol = 0, cursorState = -1;
    bool ownHandler = true;
    std::string cwd;
  };

  // Records what the child would find, right after it has run.
  void watchChild(Seen& seen) {
    dos::setAfterChildHook([&seen] {
      seen.rows.clear();
      for (int row = 1; row <= 4; ++row) seen.rows.push_back(rowText(row));
      seen.messageAttr = attrAt(1, 1);
      seen.hwRow = hw_cursor_row();
      seen.hwCol = hw_cursor_col() + 1;
      seen.cursorState = ui_state.screen.cursor_state;
      seen.ownHandler = dos::getCriticalVector() == &criticalErrorHandler;
      seen.cwd = dos::currentDirectory();
    });
  }

  static std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }
};

TEST_F(ShellTest, ShowsHowToReturnRunsTheInterpreterAndPutsAllBack) {
  for (int swap : {0, 1}) {
    SCOPED_TRACE(swap);
    machine(25);
    colorsState.ColorSettings.swapOnRun = static_cast<int16_t>(swap);
    installCriticalErrorHandler();
    drawSomething();
    auto video = headless::videoSnapshot();
    ScreenState before = ui_state.screen;
    setenv("CHILD_ACTION", "printf x > '$MO$.$$$'", 1);
    setenv("EXIT_CODE", "1", 1);  // EXIT with an error level: the shell ignores it
    Seen seen;
    watchChild(seen);

    onShellHotKey();

    ASSERT_EQ(seen.rows.size(), 4u);
    EXPECT_EQ(seen.rows[0], padded("Type EXIT to return to MOREL..."));
    EXPECT_EQ(seen.rows[1], padded(""));
    EXPECT_EQ(seen.rows[2], padded(swap ? " Swapping..." : ""));
    EXPECT_EQ(seen.rows[3], padded(""));
    EXPECT_EQ(seen.messageAttr, 0x0E);
    EXPECT_EQ(seen.hwRow, 4);  // the interpreter's prompt starts on row 4
    EXPECT_EQ(seen.hwCol, 1);
    EXPECT_EQ(seen.cursorState, 1);
    EXPECT_FALSE(seen.ownHandler);  // the child meets DOS's own handler
    EXPECT_EQ(record("args"), std::vector<std::string>{});

    EXPECT_EQ(headless::videoSnapshot(), video);
    EXPECT_EQ(ui_state.screen.fg, before.fg);
    EXPECT_EQ(ui_state.screen.bg, before.bg);
    EXPECT_EQ(ui_state.screen.border, 3);
    EXPECT_EQ(pc::machine().border, 3);
    EXPECT_EQ(ui_state.screen.cursor_state, 0);
    EXPECT_EQ(ui_state.screen.cursor_row, before.cursor_row);
    EXPECT_EQ(ui_state.screen.cursor_col, before.cursor_col);
    EXPECT_EQ(ui_state.screen.win_bottom, before.win_bottom);
    EXPECT_EQ(hw_cursor_row(), 6);
    EXPECT_EQ(hw_cursor_col(), 19);
    EXPECT_EQ(ui_state.window_count, 0);
    EXPECT_EQ(dos::getCriticalVector(), &criticalErrorHandler);
    EXPECT_FALSE(std::filesystem::exists(work_ / "$MO$.$$$"));
    EXPECT_EQ(pc().tones.size(), 1u);  // the child's error level beeps
  }
}

TEST_F(ShellTest, MissingInterpreterBringsTheScreenBackAtOnce) {
  installCriticalErrorHandler();
  drawSomething();
  auto video = headless::videoSnapshot();
  setenv("COMSPEC", (root_ / "no-such-shell").c_str(), 1);
  onShellHotKey();
  EXPECT_EQ(headless::videoSnapshot(), video);
  EXPECT_EQ(pc().children, 0);
  EXPECT_TRUE(pc().tones.empty());
  EXPECT_EQ(dos::getCriticalVector(), &criticalErrorHandler);
}

TEST_F(ShellTest, WorkingDirectoryComesBackAndIsMadeAgainWhenRemoved) {
  // The user removes the directory the program was in.
  setenv("CHILD_ACTION", "rmdir \"$PWD\"", 1);
  bool removed = false;
  dos::setAfterChildHook([&] { removed = !std::filesystem::exists(work_); });
  onShellHotKey();
  EXPECT_TRUE(removed);
  EXPECT_EQ(record("cwd"), std::vector<std::string>{work_.string()});
  EXPECT_TRUE(std::filesystem::is_directory(work_));
  EXPECT_EQ(std::filesystem::current_path(), work_);

  // Whatever became current meanwhile, the old directory is current again.
  unsetenv("CHILD_ACTION");
  dos::setAfterChildHook([] { ASSERT_EQ(chdir("/"), 0); });
  onShellHotKey();
  EXPECT_EQ(std::filesystem::current_path(), work_);
}

TEST_F(ShellTest, DirectoryThatCannotBeMadeLeavesTheCurrentOne) {
  std::string lost = (root_ / "gone" / "deeper").string();
  std::snprintf(popupsState.SavedWorkingDirectory, sizeof popupsState.SavedWorkingDirectory, "%s", lost.c_str());
  EXPECT_EQ(restoreWorkingDirectory(), -1);
  EXPECT_EQ(std::filesystem::current_path(), work_);
  EXPECT_FALSE(std::filesystem::exists(root_ / "gone"));

  saveWorkingDirectory();
  EXPECT_STREQ(popupsState.SavedWorkingDirectory, work_.c_str());
  char fresh[PATH_MAX];
  std::snprintf(fresh, sizeof fresh, "%s", (root_ / "fresh").c_str());
  EXPECT_EQ(changeDirectoryCreating(fresh), 0);
  EXPECT_EQ(std::filesystem::current_path(), root_ / "fresh");
}

TEST_F(ShellTest, RowsTheUserSwitchedToInsideTheShellAreUndone) {
  drawSomething();
  auto video = headless::videoSnapshot();
  dos::setAfterChildHook([] { pc::consoleTextMode4350(); });
  onShellHotKey();
  EXPECT_EQ(pc::machine().rows, 25);
  EXPECT_EQ(ui_state.screen.screen_lines, 25);
  EXPECT_EQ(headless::videoSnapshot(), video);
}

// A leftover "$MO$.$$$" that cannot be deleted (a read-only disk) is the
// program's own business: it stays, and the shell returns as usual, with
// DOS's own handler in force meanwhile.
TEST_F(ShellTest, UndeletableTemporaryFileIsLeftAlone) {
  installCriticalErrorHandler();
  drawSomething();
  auto video = headless::videoSnapshot();
  setenv("CHILD_ACTION", "printf x > '$MO$.$$$'", 1);
  dos::setAfterChildHook([] { dos::injectFault(dos::Op::Directory, EROFS); });
  onShellHotKey();  // no prompt, no exit: the script has no keys to answer one
  EXPECT_TRUE(std::filesystem::exists(work_ / "$MO$.$$$"));
  EXPECT_EQ(headless::videoSnapshot(), video);
  EXPECT_EQ(dos::getCriticalVector(), &criticalErrorHandler);
}

// A device error while DOS's own handler is in force (looking for the
// interpreter) is answered at the cursor, never by a silent end: Fail makes
// the search fail, Retry repeats it, Abort ends the program.
TEST_F(ShellTest, DeviceErrorDuringTheShellIsAskedAboutAtTheCursor) {
  struct Case {
    const char* keys;
    int exitStatus;  // -1: the shell returns
    int children;
  };
  const Case cases[] = {{"xf", -1, 0}, {"R", -1, 1}, {"a", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    machine(25);
    installCriticalErrorHandler();
    drawSomething();
    auto video = headless::videoSnapshot();
    std::vector<std::string> seen;
    pc().then([&] {
      for (int row = 3; row <= 4; ++row) seen.push_back(rowText(row));
    });
    pc().text(c.keys);
    dos::injectFault(dos::Op::Search, EIO);
    int status = testing_support::runToExit([] { onShellHotKey(); });
    EXPECT_EQ(status, c.exitStatus);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], padded("Sector not found"));
    EXPECT_EQ(seen[1], padded("Abort, Retry, Fail?"));
    EXPECT_EQ(pc().children, c.children);
    if (status == -1) {
      EXPECT_EQ(headless::videoSnapshot(), video);
      EXPECT_EQ(dos::getCriticalVector(), &criticalErrorHandler);
    }
  }
}

// Keys that came in one burst with ALT-S are not played to the program (or
// the child) after the shell.
TEST_F(ShellTest, KeysTypedWithAltSAreDropped) {
  ui_state.HotKeyTable.codes[0] = 1182;
  ui_state.HotKeyTable.handlers[0] = onShellHotKey;
  pc().keys({0, 1182 - pc::kExtendedKeyBase, 'x', 0, 1223 - pc::kExtendedKeyBase});  // ALT-S, x, cursor up
  pc().key('y');
  EXPECT_EQ(get_key(), 'y');
  EXPECT_EQ(pc().children, 1);
}

}  // namespace
