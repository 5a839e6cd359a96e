#include "popups/system_info.h"

#include <cstdio>

#include "platform/dos/process.h"
#include "popups/popups_state.h"
#include "ui/input_events.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/window.h"


namespace {

// Room of the date and time texts.
constexpr int kDateTimeText = 20;

const char* heapStateText(dos::HeapState state) {
  return state == dos::HeapState::Damaged ? "-ERROR-" : "*OK*";
}

// Prints the six lines from the text cursor, without a line feed after the
// last; each value begins in the 16th column of the text area.
void printFigures() {
  char date[kDateTimeText], time[kDateTimeText];
  formatDateTime(date, time);
  dos::HeapFigures heap = dos::heapFigures();
  print_text(
      "    NEAR FREE: %lu\n"
      "     FAR FREE: %lu\n"
      "    NEAR HEAP: %s\n"
      "     FAR HEAP: %s\n"
      "  SYSTEM DATE: %s\n"
      "  SYSTEM TIME: %s",
      heap.nearFree, heap.farFree, heapStateText(heap.nearState), heapStateText(heap.farState),
      date, time);
}

}  // namespace

void formatDateTime(char* dateText, char* timeText) {
  dos::DateTime now = dos::getDateTime();
  int hour = now.hour;
  char suffix = 'a';
  if (hour > 12) {
    hour -= 12;
    suffix = 'p';
  } else if (hour == 12) {
    suffix = 'p';
  }
  std::snprintf(timeText, kDateTimeText, "%02i:%02i%c", hour, now.minute, suffix);
  int year = now.year >= 2000 ? now.year - 2000 : now.year - 1900;
  std::snprintf(dateText, kDateTimeText, "%02i-%02i-%02i", now.month, now.day, year);
}

void onSystemInfoHotKey() {
  ScreenContext ctx;
  screen_context(0, &ctx);
  hide_cursor();
  if (popupsState.SystemInfoActive == 1) return;  // the outer call puts the text state back
  popupsState.SystemInfoActive = 1;

  int v = screen_state().popup_row_offset;
  open_window(10, 11 + v, 40, 19 + v, 0, 7, 1, 1);
  // Each pass overwrites the figures in place, the first before the window
  // is shown (it appears with its figures). Asking again whether a key is
  // waiting, with none coming, waits a little in the emulated DOS, so the
  // loop redraws some thirty times a second without spinning. A mouse press
  // ends it as a key does.
  do {
    set_text_cursor(screen_state().win_top, screen_state().win_left);
    printFigures();
  } while (!key_waiting() && !click_waiting());
  get_key_or_click();

  close_window();
  screen_context(1, &ctx);
  popupsState.SystemInfoActive = 0;
}
