#include "popups/critical_error.h"

#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"
#include "popups/popups_state.h"
#include "ui/input_events.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/window.h"


namespace {

// DOS's answers.
constexpr int kRetry = 1;
constexpr int kAbort = 2;

// The box: five lines of 41 characters from column 10 of rows 10 to 14.
const char* const kBoxText =
    " ┌─┤ CRITICAL·ERROR ├───────────────────┐\n"
    " │                                      │\n"
    " │                                      │\n"
    " │                                      │\n"
    " └────────────┤ Abort or Retry (A/R)? ├─┘"_cp;

// The screen under the box, saved and put back by the handler.
constexpr int kRectLeft = 10, kRectTop = 10, kRectRight = 51, kRectBottom = 14;
constexpr int kRectBytes = (kRectRight - kRectLeft + 1) * (kRectBottom - kRectTop + 1) * 2;

// Messages by error code; codes past the table are unspecified errors.
const char* const kMessages[] = {
    "Write Protected Disk",      // 0
    "Invalid Drive",             // 1
    "Drive Not Ready",           // 2
    "Unspecified System Error",  // 3
    "Unspecified System Error",  // 4
    "Unspecified System Error",  // 5
    "Unspecified System Error",  // 6
    "Unspecified System Error",  // 7
    "Sector Not Found",          // 8
    "Printer Out Of Paper",      // 9
    "Printer Not Responding",    // 10
};
constexpr int kMessageCount = sizeof kMessages / sizeof kMessages[0];

// The hot-key slots whose pop-ups read files or run programs (the shell in
// slot 0, help in slot 2, and in slot 3 the spare help key of a terminal
// that keeps F1): they must not start while an error is pending.
constexpr int kBlockedSlots[] = {0, 2, 3};
constexpr int kBlocked = sizeof kBlockedSlots / sizeof kBlockedSlots[0];

void setTextArea(int left, int top, int right, int bottom) {
  set_text_area({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                 static_cast<int16_t>(bottom)});
}

// The answer a click on the box's bottom line gives: "Abort" or its "A",
// "Retry" or its "R"; 0 elsewhere.
constexpr int kPromptRow = kRectBottom;
int clickedAnswer(const pc::InputEvent& e) {
  if (e.kind != pc::InputEvent::Kind::Press || e.button != 0 || e.row != kPromptRow) return 0;
  // " └────────────┤ Abort or Retry (A/R)? ├─┘" from column 10.
  if ((e.col >= 26 && e.col <= 30) || e.col == 42) return 'A';
  if ((e.col >= 35 && e.col <= 39) || e.col == 44) return 'R';
  return 0;
}

// Reads keys until A or R (either case), or a click on either, and returns
// it in upper case. The shell and help hot keys are off meanwhile; their
// codes are put back after, but for one set anew meanwhile (the spare help
// key, where the terminal told late what it keeps).
int readAbortOrRetry() {
  KeyCode saved[kBlocked];
  for (int i = 0; i < kBlocked; ++i) {
    saved[i] = hot_key_code(kBlockedSlots[i]);
    if (saved[i] != 0) set_hot_key_code(kBlockedSlots[i], -1);  // a 0 ends the table and stays
  }
  int answer = 0;
  while (answer == 0) {
    pc::InputEvent event;
    KeyCode key = get_key_or_event(event);
    if (key == 0) answer = clickedAnswer(event);
    if (key == 'a' || key == 'A') answer = 'A';
    if (key == 'r' || key == 'R') answer = 'R';
  }
  for (int i = 0; i < kBlocked; ++i)
    if (saved[i] != 0 && hot_key_code(kBlockedSlots[i]) == -1) set_hot_key_code(kBlockedSlots[i], saved[i]);
  return answer;
}

}  // namespace

// ---------------------------------------------------------------------------
// The vector
// ---------------------------------------------------------------------------

void installCriticalErrorHandler() {
  popupsState.PreviousCriticalErrorVector = dos::getCriticalVector();
  dos::setCriticalVector(criticalErrorHandler);
}

void restoreCriticalErrorVector() {
  dos::setCriticalVector(popupsState.PreviousCriticalErrorVector);
}

// ---------------------------------------------------------------------------
// The handler and its box
// ---------------------------------------------------------------------------

const char* criticalErrorMessage(int errorCode) {
  if (errorCode < 0 || errorCode >= kMessageCount) return "Unspecified System Error";
  return kMessages[errorCode];
}

int criticalErrorHandler(int errorCode) {
  int code = errorCode & 0xFF;
  TextState before = current_text_state();
  ScreenContext ctx;
  screen_context(0, &ctx);
  uint8_t under[kRectBytes];
  saveScreenRect(kRectLeft, kRectTop, kRectRight, kRectBottom, under);
  const pc::Machine& m = pc::machine();
  const int selectedRow = m.selectionRow + 1, selectedCol = m.selectionCol + 1;
  showCriticalErrorBox(static_cast<int16_t>(code));
  mark_selection(12, 13);  // the message

  int action = readAbortOrRetry() == 'R' ? kRetry : kAbort;
  if (action == kAbort) {
    // The program is ending: leave the area it was writing in clean.
    show_cursor();
    clear_window();
    restoreCriticalErrorVector();
  }

  restoreScreenRect(kRectLeft, kRectTop, kRectRight, kRectBottom, under);
  mark_selection(selectedRow, selectedCol);
  screen_context(1, &ctx);
  set_text_state(before);
  return action;
}

void showCriticalErrorBox(int16_t errorCode) {
  TextState before = current_text_state();
  hide_cursor();

  setTextArea(kRectLeft, kRectTop, kRectRight, kRectBottom);
  set_colors(0, 7, screen_state().border);
  clear_window();
  write_text(kBoxText);

  setTextArea(12, 11, 49, 13);
  set_colors(14, screen_state().display_kind == 1 ? 0 : 4, 0);
  clear_window();
  print_text("\n ERR# %i: ", errorCode);
  write_text(criticalErrorMessage(errorCode));

  set_text_state(before);
}

// ---------------------------------------------------------------------------
// Screen rectangles
// ---------------------------------------------------------------------------

// Byte by byte through the screen's access mode, so that on a CGA every
// access waits for the retrace as the rest of the box's drawing does.
void saveScreenRect(int left, int top, int right, int bottom, uint8_t* buffer) {
  save_rect(left, top, right, bottom, buffer, RectAccess::by_cell);
}

void restoreScreenRect(int left, int top, int right, int bottom, const uint8_t* buffer) {
  restore_rect(left, top, right, bottom, buffer, RectAccess::by_cell);
}
