#include "app/start.h"

#include "app/app_state.h"
#include "app/key_bindings.h"
#include "app/kept_keys.h"
#include "app/key_editor.h"
#include "colors/color_screen.h"
#include "colors/color_settings.h"
#include "common/error_box.h"
#include "common/help_topic.h"
#include "common/text_fit.h"
#include "mo_cfg_version.h"
#include "platform/dos/lock_wait.h"
#include "platform/pc/pc.h"
#include "popups/critical_error.h"
#include "popups/help.h"
#include "popups/shell.h"
#include "popups/system_info.h"
#include "ui/key_codes.h"
#include "ui/input_events.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/video.h"

void showBanner() {
  clear_window();
  write_text("\n\n");
  write_text(kMoCfgBanner);
  write_text("\n\n\n");
}

void setStartNotice(std::string notice) { appState.startNotice = std::move(notice); }

namespace {

// The menu's bottom row: what the start found, or else how to open the help
// where the terminal keeps F1.
void drawMenuNotice() {
  std::string notice = appState.startNotice.empty() ? spareHelpNote() : appState.startNotice;
  TextState state = current_text_state();
  // A notice too long for the row goes on from the rows above it, which
  // the menu leaves blank.
  constexpr int kMostRows = 4;
  std::vector<std::string> rows = fitRows(notice, 79, kMostRows);
  for (int row = 26 - kMostRows, i = static_cast<int>(rows.size()) - kMostRows; row <= 25; ++row, ++i) {
    set_text_cursor(row, 1);
    if (i >= 0) print_text("%s", rows[static_cast<std::size_t>(i)].c_str());
    clear_to_eol();
  }
  set_text_state(state);
}

// The menu's choice; what the terminal says of itself meanwhile shows at once.
KeyCode menuChoice() {
  pc::InputEvent event;
  for (;;) {
    KeyCode key = get_key_or_event(event);
    if (key != 0) return key;
    if (event.kind == pc::InputEvent::Kind::Terminal) drawMenuNotice();
  }
}

}  // namespace

void runMoCfg() {
  init_video();
  installCriticalErrorHandler();
  dos::setWaitTeller(tellOnBottomRow);
  set_hot_key(0, kKeyAltS, onShellHotKey);
  set_hot_key(1, kKeyAltM, onSystemInfoHotKey);
  set_hot_key(2, kKeyF1, onHelpHotKey);
  // Where the terminal keeps F1 for itself, SHIFT-F1 opens the help too;
  // the terminal may tell what it keeps at any time.
  followTerminal();
  pc::setTerminalChangeHandler(followTerminal);
  useStartupHelpColors();
  setCurrentHelpTopic("index");
  hide_cursor();
  showBanner();
  setCurrentHelpTopic("mo_cfg");
  write_text(" 1. Key Bindings\n 2. Color Selection\n\nSelect (1) or (2).\n\n");
  drawMenuNotice();
  mark_selection(9, 19);  // after the prompt
  KeyCode key = menuChoice();
  if (key == '1') {
    setCurrentHelpTopic("keys");
    loadKeyBindings();
    followTerminal();  // MO.KEY's help key
    runKeyBindingEditor();
  } else if (key == '2') {
    runColorScreen();
  }
  show_cursor();
  set_colors(7, 0, 0);
  showBanner();
  pc::exitProgram(0);
}
