#include "popups/help_menu.h"

#include <cctype>
#include <cstring>

#include "platform/dos/far_heap.h"
#include "popups/help_index.h"
#include "popups/popups_state.h"
#include "ui/input_events.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

// Keys that end the menu with a fixed result.
struct ResultKey {
  KeyCode key;
  int16_t result;
};

constexpr ResultKey ResultKeys[] = {
    {kKeyEsc, 0},  // leave help
    {'+', -1},     // next page in index order
    {'-', -2},     // previous page
    {kKeyF1, 2},   // help on help, topic 2
};

constexpr KeyCode kFirstExtendedKey = 1199;  // keys below it that mean nothing are ignored

// The selection after a key from 1199 up, before it is wrapped.
int moved(KeyCode key, int at, int count, int step) {
  switch (key) {
    case kKeyUp: return at - 1;
    case kKeyDown: return at + 1;
    case kKeyLeft: return at - step;  // one column of items back
    case kKeyRight: return at + step;
    case kKeyHome: return 0;
    case kKeyEnd: return count - 1;
    case kKeyPgUp: return at - count / 10;
    case kKeyPgDn: return at + count / 10;
    default: return at;
  }
}

bool isLetter(KeyCode key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

// The first item after `at` (wrapping round to `at` itself) whose text
// begins with `letter`, without regard to case; `at` when there is none.
int findByLetter(KeyCode letter, int at, int count) {
  int wanted = std::toupper(letter);
  for (int k = 1; k <= count; ++k) {
    int i = (at + k) % count;
    if (std::toupper(static_cast<unsigned char>(popupsState.helpItems[i].text[0])) == wanted)
      return i;
  }
  return at;
}

// Draws item i in the given colours over the text area whose top-left cell
// is (top, left). The whole screen is the window meanwhile, so that an item
// touching the area's right edge neither wraps nor scrolls the area.
void drawItem(int i, int top, int left, int fg, int bg) {
  TextArea area = current_text_area();
  use_whole_screen();
  set_colors(fg, bg, screen_state().border);
  const HelpItem& item = popupsState.helpItems[i];
  set_text_cursor(top + item.row - 1, left + item.column - 1);
  write_text_colored(item.text);
  set_text_area(area);
}

// The item drawn over screen cell (row, col) of the text area whose top-left
// cell is (top, left), or -1.
int itemAt(int row, int col, int top, int left, int count) {
  for (int i = 0; i < count; ++i) {
    const HelpItem& item = popupsState.helpItems[i];
    int r = top + item.row - 1, c = left + item.column - 1;
    if (row == r && col >= c && col < c + static_cast<int>(std::strlen(item.text))) return i;
  }
  return -1;
}

}  // namespace

int16_t helpWheelResult(const pc::InputEvent& event) {
  if (event.kind == pc::InputEvent::Kind::WheelDown) return -1;
  if (event.kind == pc::InputEvent::Kind::WheelUp) return -2;
  return 0;
}

bool allocateHelpItems(int count) {
  releaseHelpItems();
  if (count <= 0) return false;
  return dos::farAlloc(popupsState.helpItems, static_cast<std::size_t>(count));
}

void releaseHelpItems() {
  popupsState.helpItems = {};
}

int16_t runHelpItemMenu(int16_t count, int16_t step, int16_t normalFg, int16_t normalBg,
                        int16_t selectedFg, int16_t selectedBg) {
  if (count <= 0 || popupsState.helpItems.empty()) {
    releaseHelpItems();
    return 0;
  }
  if (step > count) step = count;  // a step beyond the items moves by all of them
  if (step < 0) step = 0;
  if (screen_state().display_kind == 1) {
    normalFg = 7;
    normalBg = 0;
    selectedFg = 15;
    selectedBg = 4;
  }
  int top = screen_state().win_top, left = screen_state().win_left;
  for (int i = 0; i < count; ++i) drawItem(i, top, left, normalFg, normalBg);
  int at = 0;
  drawItem(at, top, left, selectedFg, selectedBg);
  mark_selection(top + popupsState.helpItems[at].row - 1,
                 left + popupsState.helpItems[at].column - 1);

  for (;;) {
    pc::InputEvent event;
    KeyCode key = get_key_or_event(event);
    if (key == 0) {
      // A click on an item follows it; the wheel pages.
      int16_t result = helpWheelResult(event);
      int i = event.kind == pc::InputEvent::Kind::Press && event.button == 0
                  ? itemAt(event.row, event.col, top, left, count)
                  : -1;
      if (i >= 0) result = popupsState.helpItems[i].topic;
      if (i < 0 && result == 0) continue;
      releaseHelpItems();
      return result;
    }
    for (const ResultKey& r : ResultKeys)
      if (key == r.key) {
        releaseHelpItems();
        return r.result;
      }
    if (key == kKeyEnter) {
      int16_t topic = popupsState.helpItems[at].topic;
      releaseHelpItems();
      return topic;
    }
    bool letter = key <= 255 && isLetter(key);
    if (!letter && key < kFirstExtendedKey) continue;
    drawItem(at, top, left, normalFg, normalBg);
    if (letter) {
      at = findByLetter(key, at, count);
    } else {
      at = moved(key, at, count, step);
      if (at >= count) at -= count;
      if (at < 0) at += count;
    }
    drawItem(at, top, left, selectedFg, selectedBg);
    mark_selection(top + popupsState.helpItems[at].row - 1,
                   left + popupsState.helpItems[at].column - 1);
  }
}
