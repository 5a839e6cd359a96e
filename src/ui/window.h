// The window stack: framed, shadowed windows over saved screen areas.
#pragma once

#include <cstdint>
#include <vector>

// One open window of the stack (ui_state.h's window_stack).
struct WindowRecord {
  int16_t frame = 0;      // 0 none, 1 single line, other double line
  int16_t shadow = 0;     // 1 when the window got a shadow
  std::vector<uint8_t> saved_buffer;  // the saved screen area
  int16_t area_left = 0, area_top = 0, area_right = 0, area_bottom = 0;  // saved area
  int16_t prev_left = 0, prev_top = 0, prev_right = 0, prev_bottom = 0;  // window before
  int16_t hw_row = 0, hw_col = 0;                  // hardware cursor before (1-based)
  int16_t prev_cursor_row = 0, prev_cursor_col = 0;  // logical cursor before
  int16_t prev_fg = 0, prev_bg = 0;                // colours before
  int16_t prev_selection_row = 0, prev_selection_col = 0;  // selection before (1-based)

  bool operator==(const WindowRecord&) const = default;
};

inline constexpr int kMaxWindows = 24;

void open_window(int left, int top, int right, int bottom, int fg, int bg, int frame, int shadow);
void close_window();

// The window opened last, or null when none is open.
const WindowRecord* top_window();

// Closes every open window without restoring anything.
void reset_window_stack();

// Internal operations, visible for tests.
void draw_window();

// The one copy of a screen rectangle to a buffer and back: rows top to
// bottom, each row's cells left to right, two bytes a cell (character, then
// attribute), no gaps; cells off the screen are left out. The window stack
// moves each row with one block copy; the critical-error box goes byte by
// byte through read_cell_byte and write_cell_byte (access_mode).
enum class RectAccess { block, by_cell };
void save_rect(int left, int top, int right, int bottom, uint8_t* buffer,
               RectAccess access = RectAccess::block);
void restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer,
                  RectAccess access = RectAccess::block);
