/*
 * Opens and closes stacked text windows, keeping what each one covers so that closing puts it
 * back. open_window saves the cursors, colours, selection and screen rectangle in the next free
 * record, sets the new window and has draw_window paint it; close_window undoes this from the
 * topmost record. window_count is both the number of open windows and the index of the next
 * record, so windows must be closed in reverse order of opening.
 */
#include "ui/window.h"

#include <cstring>

#include "platform/pc/cp437.h"
#include "platform/dos/far_heap.h"
#include "platform/pc/pc.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace {

// The fatal path shared by both failures: message on a cleared screen, exit 1.
[[noreturn]] void window_failure(const char* message) {
  // clear_window blanks just the current window, so the whole screen has to become that window
  // first.
  use_whole_screen();
  set_colors(7, 0, 0);
  clear_window();
  write_text(message);
  pc::exitProgram(1);
}

// Walks a rectangle row by row and hands each row's run of bytes to
// copy(video offset, buffer offset, bytes), leaving out cells that lie off
// the screen (the buffer keeps its layout: rows one after the other, two
// bytes a cell, character then attribute).
template <typename Copy>
void each_row(int left, int top, int right, int bottom, Copy copy) {
  // The width counts clipped cells too, so rows keep their places in the buffer. For columns -1 to
  // 5 a row takes 14 bytes; the copy starts at column 1, 4 bytes into the row, and moves 10 bytes.
  int width = (right - left + 1) * 2;
  int from = left < 1 ? 1 : left;
  int to = right > 80 ? 80 : right;
  for (int r = top, i = 0; r <= bottom; ++r, ++i) {
    if (r < 1 || r > pc::kMaxRows || from > to) continue;
    copy(pc::cellOffset(r, from), i * width + (from - left) * 2, (to - from + 1) * 2);
  }
}

// The text state before a window opened, in its record's prev_ fields.
void keep_text_state(WindowRecord& w, const TextState& before) {
  w.prev_left = before.area.left;
  w.prev_top = before.area.top;
  w.prev_right = before.area.right;
  w.prev_bottom = before.area.bottom;
  w.prev_cursor_row = before.cursor_row;
  w.prev_cursor_col = before.cursor_col;
  w.prev_fg = before.fg;
  w.prev_bg = before.bg;
}

TextState kept_text_state(const WindowRecord& w) {
  return {w.prev_cursor_row, w.prev_cursor_col, {w.prev_left, w.prev_top, w.prev_right, w.prev_bottom},
          w.prev_fg, w.prev_bg};
}

}  // namespace

void reset_window_stack() {
  // The records are emptied without putting back the screen under the windows; close_window is the
  // way to do that.
  for (WindowRecord& w : ui_state.window_stack) w = WindowRecord{};
  ui_state.window_count = 0;
}

const WindowRecord* top_window() {
  return ui_state.window_count > 0 ? &ui_state.window_stack[ui_state.window_count - 1] : nullptr;
}

// Block access copies straight from video memory, whatever access_mode says; the other way goes
// byte by byte through read_cell_byte and so waits for the retrace where that is set.
void save_rect(int left, int top, int right, int bottom, uint8_t* buffer, RectAccess access) {
  each_row(left, top, right, bottom, [&](int video, int at, int bytes) {
    if (access == RectAccess::block)
      std::memcpy(buffer + at, &pc::machine().video[video], bytes);
    else
      for (int i = 0; i < bytes; ++i) buffer[at + i] = read_cell_byte(video + i);
  });
}

// The rectangle must be the one given to save_rect, because the row width in the buffer is worked
// out from it.
void restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer, RectAccess access) {
  each_row(left, top, right, bottom, [&](int video, int at, int bytes) {
    if (access == RectAccess::block)
      std::memcpy(&pc::machine().video[video], buffer + at, bytes);
    else
      for (int i = 0; i < bytes; ++i) write_cell_byte(video + i, buffer[at + i]);
  });
}

void open_window(int left, int top, int right, int bottom, int fg, int bg, int frame, int shadow) {
  // A shadow reaches two columns right and one row down, so it is dropped when it would not fit:
  // with right at 78 it ends in column 80. It also needs a colour display.
  if (shadow != 0 && !(right < 79 && bottom < ui_state.screen.screen_lines - 1 &&
                       ui_state.screen.display_kind == 2))
    shadow = 0;
  int s = shadow ? 1 : 0;
  if (ui_state.screen.display_kind == 1) {
    fg = 7;
    bg = 0;
  }
  if (ui_state.window_count == kMaxWindows) window_failure("ERROR: Too many windows open.");
  // There is always room for the shadow's two columns and one row. A window from 10,5 to 30,10
  // takes 23 * 7 * 2 = 322 bytes.
  std::size_t size = static_cast<std::size_t>((right - left + 3) * (bottom - top + 2) * 2);
  WindowRecord& w = ui_state.window_stack[ui_state.window_count];
  if (!dos::farAlloc(w.saved_buffer, size)) window_failure("FARMALLOC Error Opening Window");
  // The cursor, text state and selection are read before anything below changes them. The
  // selection gets 1 added because mark_selection, which takes it back on closing, counts from 1.
  w.hw_row = static_cast<int16_t>(hw_cursor_row());
  w.hw_col = static_cast<int16_t>(hw_cursor_col() + 1);
  keep_text_state(w, current_text_state());
  w.prev_selection_row = static_cast<int16_t>(pc::machine().selectionRow + 1);
  w.prev_selection_col = static_cast<int16_t>(pc::machine().selectionCol + 1);

  // The screen must be saved before draw_window paints over it, shadow cells included.
  save_rect(left, top, right + 2 * s, bottom + s, w.saved_buffer.data());
  set_colors(fg, bg, ui_state.screen.border);
  set_text_area({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                 static_cast<int16_t>(bottom)});
  w.area_left = static_cast<int16_t>(left);
  w.area_top = static_cast<int16_t>(top);
  w.area_right = static_cast<int16_t>(right + 2 * s);
  w.area_bottom = static_cast<int16_t>(bottom + s);
  w.frame = static_cast<int16_t>(frame);
  w.shadow = static_cast<int16_t>(s);
  draw_window();
  // Until the window says otherwise, its text is what is selected.
  mark_selection(ui_state.screen.win_top, ui_state.screen.win_left);
  // Counted only now, because draw_window looks up the record being opened at index window_count.
  ++ui_state.window_count;
}

void draw_window() {
  const WindowRecord& w = ui_state.window_stack[ui_state.window_count];
  int left = ui_state.screen.win_left, top = ui_state.screen.win_top;
  int right = ui_state.screen.win_right, bottom = ui_state.screen.win_bottom;
  int fg = ui_state.screen.fg, bg = ui_state.screen.bg;
  // Clearing fills the window with its own attribute. The frame is then written by write_text,
  // which leaves attributes alone, so it keeps these colours even after the shadow has changed the
  // current ones.
  clear_window();
  if (w.shadow) {
    set_colors(8, 0, ui_state.screen.border);
    // The bottom strip starts two columns in and the right strip one row down, which makes the
    // shadow look offset. Only attributes change, so the covered text still shows, dimmed.
    paint_rect(left + 2, bottom + 1, right + 2, bottom + 1);
    paint_rect(right + 1, top + 1, right + 2, bottom);
  }
  if (w.frame != 0) {
    bool single = w.frame == 1;
    const char tl = single ? "┌"_cp[0] : "╔"_cp[0];
    const char tr = single ? "┐"_cp[0] : "╗"_cp[0];
    const char bl = single ? "└"_cp[0] : "╚"_cp[0];
    const char br = single ? "┘"_cp[0] : "╝"_cp[0];
    const char hz = single ? "─"_cp[0] : "═"_cp[0];
    const char vt[2] = {single ? "│"_cp[0] : "║"_cp[0], 0};
    auto line = [&](int row, char first, char last) {
      // A space, a corner, the horizontal run, a corner and the NUL. For columns 10 to 30 the run
      // is 17 long and the last corner lands in column 29, short of the window's edge, so writing
      // the bottom line does not wrap and scroll. The limit of 81 keeps the text within the array.
      char text[84];
      int n = 0;
      text[n++] = ' ';
      text[n++] = first;
      for (int i = 0; i < right - left - 3 && n < 81; ++i) text[n++] = hz;
      text[n++] = last;
      text[n] = 0;
      ui_state.screen.cursor_row = static_cast<int16_t>(row);
      ui_state.screen.cursor_col = static_cast<int16_t>(left);
      write_text(text);
    };
    line(top, tl, tr);
    line(bottom, bl, br);
    for (int row = top + 1; row <= bottom - 1; ++row) {
      ui_state.screen.cursor_row = static_cast<int16_t>(row);
      ui_state.screen.cursor_col = static_cast<int16_t>(left + 1);
      write_text(vt);
      ui_state.screen.cursor_row = static_cast<int16_t>(row);
      ui_state.screen.cursor_col = static_cast<int16_t>(right - 1);
      write_text(vt);
    }
    // Text is kept inside the frame with a margin, so later wrapping and scrolling leave the
    // border untouched.
    set_text_area({static_cast<int16_t>(left + 2), static_cast<int16_t>(top + 1),
                   static_cast<int16_t>(right - 2), static_cast<int16_t>(bottom - 1)});
    ui_state.screen.cursor_row = static_cast<int16_t>(top + 1);
    ui_state.screen.cursor_col = static_cast<int16_t>(left + 2);
  }
  // Drawing the shadow replaced the current colours; the window's own come back for the text that
  // follows.
  ui_state.screen.fg = static_cast<int16_t>(fg);
  ui_state.screen.bg = static_cast<int16_t>(bg);
}

void close_window() {
  if (ui_state.window_count == 0) return;
  // Lowering the count first makes it the index of the topmost record. With no window open the
  // call does nothing.
  --ui_state.window_count;
  WindowRecord& w = ui_state.window_stack[ui_state.window_count];
  // area_right and area_bottom include the shadow, so its cells are restored too and the rows line
  // up with the saved buffer.
  restore_rect(w.area_left, w.area_top, w.area_right, w.area_bottom, w.saved_buffer.data());
  set_cursor(w.hw_row, w.hw_col);
  set_text_state(kept_text_state(w));
  mark_selection(w.prev_selection_row, w.prev_selection_col);
  w = WindowRecord{};
}
