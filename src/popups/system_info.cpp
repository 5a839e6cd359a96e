#include "popups/system_info.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/text_fit.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"
#include "popups/popups_state.h"
#include "ui/input_events.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/window.h"


namespace {

// Room of the date and time texts.
constexpr int kDateTimeText = 20;

// The window's columns, and the room of a value after its label.
constexpr int kLeft = 10, kRight = 70;
constexpr int kLabel = 15;
constexpr std::size_t kValueRoom = kRight - kLeft - 4 - kLabel;  // a blank before the frame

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

namespace {

// `text` as the screen may show it: what the terminal said may hold any
// byte, and a control character would move the text cursor.
std::string printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return shown;
}

// The rows below the figures: the terminal as the program knows it now (its
// answers may come in while the window is open), what told it, and the
// keys it keeps; each value wrapped after its label.
std::vector<std::string> terminalRows() {
  pc::TerminalFacts facts = pc::terminalFacts();
  std::vector<std::string> rows;
  auto add = [&](const char* label, const std::string& value) {
    std::vector<std::string> lines = wrapText(printable(value), kValueRoom);
    for (std::size_t i = 0; i < lines.size(); ++i)
      rows.push_back((i == 0 ? std::string(label) : std::string(kLabel, ' ')) + lines[i]);
  };
  add("     TERMINAL: ", facts.name.empty() ? "not known" : facts.name);
  if (!facts.knownBy.empty()) add("     KNOWN BY: ", facts.knownBy);
  if (!facts.name.empty()) {
    std::string keys;
    for (const pc::KeptKey& k : facts.kept) keys += (keys.empty() ? "" : " ") + k.key;
    add("    KEPT KEYS: ", keys.empty() ? "none" : keys);
  }
  return rows;
}

}  // namespace

void onSystemInfoHotKey() {
  ScreenContext ctx;
  screen_context(0, &ctx);
  hide_cursor();
  if (popupsState.SystemInfoActive == 1) return;  // the outer call puts the text state back
  popupsState.SystemInfoActive = 1;

  // The six figures, the terminal's rows and a blank row; the window moves
  // up where it would not fit above the bottom row with its shadow.
  std::vector<std::string> rows = terminalRows();
  std::size_t shownRows = 0;
  auto open = [&] {
    int inside = 6 + static_cast<int>(rows.size()) + 1;
    int top = std::max(1, std::min(11 + screen_state().popup_row_offset, screen_state().screen_lines - 3 - inside));
    open_window(kLeft, top, kRight, top + inside + 1, 0, 7, 1, 1);
    shownRows = rows.size();
  };
  open();
  // Each pass overwrites the figures in place, the first before the window
  // is shown (it appears with its figures). Asking again whether a key is
  // waiting, with none coming, waits a little in the emulated DOS, so the
  // loop redraws some thirty times a second without spinning. A mouse press
  // ends it as a key does. The terminal's rows are drawn whole each pass;
  // where their number changes, so does the window.
  do {
    rows = terminalRows();
    if (rows.size() != shownRows) {
      close_window();
      open();
    }
    set_text_cursor(screen_state().win_top, screen_state().win_left);
    printFigures();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      set_text_cursor(screen_state().win_top + 6 + static_cast<int>(i), screen_state().win_left);
      print_text("%s", rows[i].c_str());
      clear_to_eol();
    }
  } while (!key_waiting() && !click_waiting());
  get_key_or_click();

  close_window();
  screen_context(1, &ctx);
  popupsState.SystemInfoActive = 0;
}
