/*
 * Fits a caption between the corners of the topmost window's frame, then draws it in whole-screen
 * coordinates and puts the caller's text state back.
 */
#include "popups/help_caption.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/pc/cp437.h"
#include "ui/screen.h"
#include "ui/window.h"

void drawFrameCaption(const char* text, char vertical, char horizontal) {
  const WindowRecord* top_one = top_window();
  if (!top_one || top_one->frame == 0) return;
  const WindowRecord& w = *top_one;
  int left = w.area_left, top = w.area_top;
  // The shadow takes two columns but one row, so both come off to reach the frame itself.
  int right = w.area_right - 2 * w.shadow, bottom = w.area_bottom - w.shadow;

  // The caption and its pieces must stay between the frame's corners.
  int n = static_cast<int>(std::strlen(text));
  int room = right - left - 8;
  if (room < 0) return;
  if (n > room) n = room;

  int row = std::tolower(static_cast<unsigned char>(vertical)) == 't' ? top : bottom;
  int h = std::tolower(static_cast<unsigned char>(horizontal));
  // The end pieces add four cells: with right 50 and n 10, the caption fills columns 34 to 47.
  int col = h == 'l' ? left + 3 : h == 'r' ? right - 6 - n : left + (right - left - n - 2) / 2;

  bool single = w.frame == 1;
  std::string caption = single ? "┤ "_cp : "╡ "_cp;
  caption.append(text, static_cast<std::size_t>(n));
  caption += single ? " ├"_cp : " ╞"_cp;

  TextState saved = current_text_state();
  // Must follow the save above, which the restore relies on.
  use_whole_screen();
  set_text_cursor(row, col);
  write_text(caption.c_str());
  set_text_state(saved);
}
