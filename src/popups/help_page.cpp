#include "popups/help_page.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/config_file.h"
#include "colors/color_settings.h"
#include "platform/dos/files.h"
#include "popups/help_caption.h"
#include "popups/help_index.h"
#include "popups/help_menu.h"
#include "popups/popups_state.h"
#include "ui/input_events.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

// Each of the header's first seven characters is a small number + 43.
constexpr int kHeaderBias = 43;
constexpr int kMaxItemText = 24;

// Smallest window a page gets, so that its captions and one text row fit.
constexpr int kMinWidth = 20;
constexpr int kMinHeight = 5;

// The page header: window frame, colours and frame style.
struct PageHeader {
  int left, top, right, bottom;  // frame rectangle, screen coordinates
  int fg, bg;                    // the page's own colours
  int frame;                     // 0 none, 1 single, 2 double
};

int decoded(char c) { return static_cast<unsigned char>(c) - kHeaderBias; }

// Puts [lo, hi] inside [1, limit], at least `size` long.
void clampSpan(int& lo, int& hi, int limit, int size) {
  if (lo > hi) std::swap(lo, hi);
  lo = std::clamp(lo, 1, limit);
  hi = std::clamp(hi, 1, limit);
  if (hi - lo + 1 < size) {
    hi = lo + size - 1;
    if (hi > limit) {
      hi = limit;
      lo = std::max(1, limit - size + 1);
    }
  }
}

// Decodes a header line; false when it is too short to be one.
bool decodeHeader(const char* line, int rowOffset, PageHeader& h) {
  if (std::strlen(line) < 7) return false;
  h.left = decoded(line[0]);
  h.top = decoded(line[1]) + rowOffset;
  h.right = decoded(line[2]);
  h.bottom = decoded(line[3]) + rowOffset;
  h.fg = decoded(line[4]) & 15;
  h.bg = decoded(line[5]) & 7;
  h.frame = decoded(line[6]);
  clampSpan(h.left, h.right, 80, kMinWidth);
  clampSpan(h.top, h.bottom, screen_state().screen_lines, kMinHeight);
  return true;
}

// Prints the text lines up to the closing line, which is left in `line`.
// false when the file ends first.
bool printText(char* line, const PageHeader& h) {
  int areaLeft = h.left + 4, areaRight = h.right - 3;
  if (!readHelpLine(line)) return false;
  while (line[0] != '*' && line[0] != '/' && line[0] != '~') {
    if (line[0] == '!') {
      std::memmove(line, line + 1, std::strlen(line));
      int length = static_cast<int>(std::strlen(line));
      int col = areaLeft - 1 + (areaRight - areaLeft - length) / 2;
      // A line wider than the area starts at its left edge.
      if (length > areaRight - areaLeft + 1) col = areaLeft;
      set_text_cursor(screen_state().cursor_row, col);
    }
    write_text(line);
    if (!readHelpLine(line)) return false;
    write_text("\n");
  }
  return true;
}

// Reads `count` items into HelpItems, each kept inside the text area of
// `width` columns and `height` rows. false when the file ends first.
bool readItems(int count, int width, int height) {
  char pos[80], topic[80], text[80];
  for (int i = 0; i < count; ++i) {
    if (!readHelpLine(pos) || !readHelpLine(topic) || !readHelpLine(text)) return false;
    HelpItem& item = popupsState.helpItems[i];
    int row = pos[0] ? decoded(pos[0]) : 1;
    int col = pos[0] && pos[1] ? decoded(pos[1]) : 1;
    item.row = static_cast<int16_t>(std::clamp(row, 1, height));
    item.column = static_cast<int16_t>(std::clamp(col, 0, width));
    item.topic = parseConfigNumber(topic);
    int room = std::min(kMaxItemText, width - item.column + 1);
    std::strncpy(item.text, text, static_cast<std::size_t>(room));
    item.text[room] = 0;
  }
  return true;
}

// Waits for ESC (0) or a turn of the mouse wheel (-1 next page, -2 the
// previous one); other keys do nothing (hot keys run as everywhere).
int waitForEscape() {
  pc::InputEvent event;
  for (;;) {
    KeyCode key = get_key_or_event(event);
    if (key == 27) return 0;
    if (key == 0 && helpWheelResult(event) != 0) return helpWheelResult(event);
  }
}

}  // namespace

int showHelpPage(int entry, int rowOffset) {
  double offset = popupsState.HelpIndex[entry].pageOffset;
  // A help text file turned into a FIFO or a device is no page at all.
  if (!openConfigFileIfRegular(popupsState.HelpTextPath.c_str())) return kHelpPageDamaged;
  auto damaged = [](bool windowOpen) {
    closeConfigFile();
    releaseHelpItems();
    if (windowOpen) close_window();
    return kHelpPageDamaged;
  };
  char line[80];
  PageHeader h;
  if (!(offset >= 0 && offset <= 2147483647.0) || dos::seek(configFileSlot(), static_cast<long>(offset)) != 0 ||
      !readHelpLine(line) || !decodeHeader(line, rowOffset, h))
    return damaged(false);
  const ColorSettingsRecord& colors = colorSettings();
  if (colors.helpFg + colors.helpBg != 0) {
    h.fg = colors.helpFg;
    h.bg = colors.helpBg;
  }
  open_window(h.left, h.top, h.right, h.bottom, h.fg, h.bg, h.frame, 1);
  if (!readHelpLine(line)) return damaged(true);
  drawFrameCaption(line, 't', 'l');
  drawFrameCaption("(ESC) EXIT", 'b', 'r');

  set_text_area({static_cast<int16_t>(h.left + 4), static_cast<int16_t>(h.top + 2),
                 static_cast<int16_t>(h.right - 3), static_cast<int16_t>(h.bottom - 1)});
  set_text_cursor(screen_state().win_top, screen_state().win_left);
  if (!printText(line, h)) return damaged(true);

  int count = 0, step = 0;
  if (line[0] == '/' && line[1]) {
    count = decoded(line[1]);
    step = line[2] ? decoded(line[2]) : 0;
  }
  if (count > 0) {
    const ScreenState& s = screen_state();
    int width = s.win_right - s.win_left + 1;
    int height = s.win_bottom - s.win_top + 1;
    if (!allocateHelpItems(count) || !readItems(count, width, height)) return damaged(true);
  }
  closeConfigFile();

  int result = 0;
  if (count <= 0) {
    result = waitForEscape();
  } else {
    int normalFg = h.fg == 15 ? 14 : 15;
    result = runHelpItemMenu(static_cast<int16_t>(count), static_cast<int16_t>(std::clamp(step, 0, count)),
                             static_cast<int16_t>(normalFg), static_cast<int16_t>(h.bg), 7, 0);
  }
  close_window();
  return result;
}
