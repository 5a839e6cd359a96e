// What the key editor's screen shows, read back from video memory by the
// key editor's tests.
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/app_state.h"
#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "platform/headless/headless.h"
#include "support/scratch_dir.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"

namespace key_editor_view {

// The default bindings, as though a MO.KEY that holds them had been read:
// nothing to save.
inline void defaultsAsRead() {
  setDefaultKeyBindings();
  std::copy(std::begin(appState.FunctionKeyCodes), std::end(appState.FunctionKeyCodes),
            appState.keysRead.values.begin());
}

// The grid cell of KeyTable row k: screen row and first column.
inline int cellRow(int k) { return 4 + k % 20; }
inline int cellCol(int k) { return 1 + 13 * (k / 20); }

// The grid cursor as the screen shows it: the one cell on blue; -1 if not one.
inline int shownCursor() {
  int found = -1;
  for (int k = 0; k < kKeyTableRows; ++k) {
    if ((headless::attrAt(cellRow(k), cellCol(k)) >> 4 & 7) != 1) continue;
    if (found >= 0) return -1;
    found = k;
  }
  return found;
}

// The highlighted line of the list window (0..18), or -1.
inline int shownListLine() {
  for (int i = 0; i < 19; ++i)
    if ((headless::attrAt(5 + i, 17) >> 4 & 7) == 1) return i;
  return -1;
}

// The key name on list line i (0..18); "" for a line that shows none.
inline std::string listName(int i) {
  std::string s = headless::rowText(5 + i, 18, 28);
  std::size_t at = s.find_first_not_of(' ');
  return at == std::string::npos ? "" : s.substr(at);
}

// The key editor's tests: the default bindings on a fresh machine in a
// scratch directory, keys scripted one at a time, and a run to ESC.
class KeyEditorFixture : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    defaultsAsRead();
    useHelpKey(kKeyF1);
  }
  // A fresh machine and catalogue for the next case of a table.
  void fresh() {
    machine(25);
    defaultsAsRead();
    useHelpKey(kKeyF1);
  }
  // The help hot key as start-up sets it (F1) or MO.KEY re-keys it; help
  // itself does nothing here.
  static void useHelpKey(KeyCode code) {
    set_hot_key(2, code, [] {});
  }
  // One key, then nothing waiting, so that the editor's flush drops nothing.
  void press(int code) {
    pc().key(code);
    pc().idle(1);
  }
  void press(std::initializer_list<int> codes) {
    for (int c : codes) press(c);
  }
  // Runs `f` when the program next waits for a key.
  void check(std::function<void()> f) { pc().then(std::move(f)); }
  // Runs the editor over the script and ESC.
  void run() {
    press(kKeyEsc);
    EXPECT_EQ(testing_support::runToExit(runKeyBindingEditor), -1);
  }
};

}  // namespace key_editor_view
