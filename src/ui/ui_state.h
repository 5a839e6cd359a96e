// The user-interface library's state, all of it, in one record whose default
// value is the state at program load, so that a reset is an assignment and
// no field can be left out of it. Only ui/ reads and writes it; the rest of
// the program goes through ui/'s functions (screen_state, set_text_cursor,
// set_hot_key, top_window ...).
#pragma once

#include <cstdint>

#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/window.h"

struct UiState {
  ScreenState screen;                        // the one text-screen state
  WindowRecord window_stack[kMaxWindows]{};  // the open windows, bottom first,
                                             //   each owning its saved area
  int16_t window_count = 0;                  // how many are open
  HotKeyTableRecord HotKeyTable{};           // the global hot keys: none
  int16_t max_lines = 0;                     // rows of the 43/50-line mode;
                                             //   0 until first needed

  bool operator==(const UiState&) const = default;
};

// The one record of the process.
extern UiState ui_state;

// Puts the record back to its value at program load, dropping the windows
// still open without restoring the screen under them.
void reset_ui_state();
