// The user-interface library's state, all of it, in one record whose default
// value is the state at program load, so that a reset is an assignment and
// no field can be left out of it. The rest of the program knows each field
// by its own name too (`screen`, `window_stack`, `window_count`,
// `HotKeyTable`, `max_lines`), a reference declared beside its type.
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
};

// The one record of the process.
extern UiState ui_state;

// Puts the record back to its value at program load, freeing the buffers of
// windows still open without restoring the screen under them.
void reset_ui_state();
