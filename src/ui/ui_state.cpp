/*
 * Holds the interface library's one state record, with references that stay bound to its fields
 * across a reset.
 */
#include "ui/ui_state.h"

#include "ui/video.h"

UiState ui_state;

ScreenState& screen = ui_state.screen;
WindowRecord (&window_stack)[kMaxWindows] = ui_state.window_stack;
int16_t& window_count = ui_state.window_count;
HotKeyTableRecord& HotKeyTable = ui_state.HotKeyTable;
int16_t& max_lines = ui_state.max_lines;

void reset_ui_state() {
  // Runs first, while the record still holds the window stack.
  reset_window_stack();
  ui_state = UiState{};
}
