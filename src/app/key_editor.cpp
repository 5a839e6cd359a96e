#include "app/key_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "common/error_box.h"
#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "app/kept_keys.h"
#include "app/key_moves.h"
#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"
#include "ui/input_events.h"
#include "ui/screen.h"
#include "ui/window.h"


namespace {

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

constexpr int kGridRows = 20;     // grid row r, column c shows row r + 20 * c
constexpr int kGridColumns = 6;
constexpr int kGridTop = 4;       // screen row of grid row 0
constexpr int kStatusRow = 25;    // name and function of the cursor's key
constexpr int kCellWidth = 13;    // two blanks and the name in 11

// The list window and its inside, where the lines go.
constexpr int kListLeft = 15, kListTop = 4, kListRight = 65, kListBottom = 24;
constexpr int kListInsideLeft = kListLeft + 2;
constexpr int kListInsideTop = kListTop + 1;
constexpr int kListInsideRight = kListRight - 2;
constexpr int kListLines = kListBottom - kListTop - 1;       // 19
constexpr int kListLastTop = kKeyTableRows - kListLines;     // 101

constexpr const char* kNotAvailable = "Key not available for use";

// ---------------------------------------------------------------------------
// Keys of the grid that move the cursor
// ---------------------------------------------------------------------------

struct CursorMove {
  KeyCode key;
  int16_t to;    // row to go to, or -1 to step
  int16_t step;  // rows to add; the result wraps round the 120 rows
};

constexpr CursorMove kGridMoves[] = {
    {kKeyHome, 0, 0},
    {kKeyEnd, kKeyTableRows - 1, 0},
    {kKeyDown, -1, 1},
    {kKeyUp, -1, -1},
    {kKeyRight, -1, kGridRows},   // same grid row, next column
    {kKeyLeft, -1, -kGridRows},
    {kKeyPgDn, -1, 5},
    {kKeyPgUp, -1, -5},
};

// The cursor after `key`; unchanged for a key that does not move it.
int movedCursor(int cursor, KeyCode key) {
  for (const CursorMove& m : kGridMoves) {
    if (m.key != key) continue;
    if (m.to >= 0) return m.to;
    return (cursor + m.step + kKeyTableRows) % kKeyTableRows;
  }
  return cursor;
}

// ---------------------------------------------------------------------------
// The mouse
// ---------------------------------------------------------------------------

bool isLeftPress(const pc::InputEvent& e) {
  return e.kind == pc::InputEvent::Kind::Press && e.button == 0;
}

// The KeyTable row of the grid cell at screen (row, col), or -1 off the grid.
int gridCellAt(int row, int col) {
  int r = row - kGridTop, c = (col - 1) / kCellWidth;
  if (r < 0 || r >= kGridRows || col < 1 || c >= kGridColumns) return -1;
  return r + kGridRows * c;
}

// ---------------------------------------------------------------------------
// Rows: binding, tagging, moving
// ---------------------------------------------------------------------------

// What a row that is not free shows: its function, or that it is not usable.
const char* describe(const KeyBinding& row) {
  return row.description ? row.description : kNotAvailable;
}

// Foreground of row k: bright white when free, grey when bound or a
// placeholder; blinking when tagged.
int rowForeground(int k) {
  int fg = appState.KeyTable[k].free ? 15 : 7;
  return k == appState.TaggedKey ? fg + 128 : fg;
}

// SPACE on row k: tags a row that carries a function when none is tagged,
// and clears the tag otherwise. Free rows and placeholders are passed over.
void toggleTag(int k) {
  const KeyBinding& row = appState.KeyTable[k];
  if (row.free != 0 || row.name[0] == '.') return;
  appState.TaggedKey = static_cast<int16_t>(appState.TaggedKey < 0 ? k : -1);
}

// ENTER on row k: moves the tagged row's function onto row k by the rule of
// every move, or refuses with the tone and the rule in the error box. With
// nothing tagged, or onto the tagged key itself, there is nothing to move.
bool confirmKeptKey(int k);

void moveTaggedOnto(int k) {
  BindingState before = currentBindings();
  std::string why = kMoveRule;
  const int tagged = appState.TaggedKey;
  if (tagged >= 0 && k != tagged && appState.KeyTable[k].free && !confirmKeptKey(k)) return;
  if (tagged >= 0 && k != tagged) why = moveFunctions({{appState.KeyTable[tagged].function, k}});
  if (!why.empty()) {
    pc::beep();
    showErrorBox(std::string(" ").append(why, 0, why.find('\n')).c_str());
    return;
  }
  rememberBindings(before);
  appState.TaggedKey = -1;
}

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

// The title row in bright white on blue, the status row's yellow on blue,
// and bright white on black for the grid.
void drawEditorFrame() {
  clear_window();
  set_colors(15, 1, screen_state().border);
  paint_rect(1, 1, 80, 1);
  write_text(" Key Bindings │ (SPACE) Tag │ (ENTER) Move │ (F1) Help │ (F2) Save │ (TAB) List\n\n\n"_cp);
  set_fg(14);
  paint_rect(1, kStatusRow, 80, kStatusRow);
  set_colors(15, 0, screen_state().border);
}

// Writes `text` on the status row in the colours it has, over the whole
// screen's width whatever window is open.
void showStatus(const std::string& text) {
  TextState state = current_text_state();
  use_whole_screen();
  set_text_cursor(kStatusRow, 1);
  print_text("%s", text.substr(0, 79).c_str());
  clear_to_eol();
  set_text_state(state);
}

// A question on the status row; the answer is typed after it.
void showPrompt(const std::string& text) {
  showStatus(text);
  mark_selection(kStatusRow, static_cast<int>(std::min<std::size_t>(text.size(), 79)) + 1);
}

// The status row's own text: the name and function of row k, and why the
// terminal keeps the key where it does.
std::string statusText(int k) {
  const KeyBinding& row = appState.KeyTable[k];
  char text[120];
  std::snprintf(text, sizeof text, " %11s │ %s"_cp, row.name, row.free ? "*Not in use*" : describe(row));
  std::string kept = row.name[0] == '.' ? "" : keptKeyReason(row.name);
  return kept.empty() ? text : text + (" │ "_cp + kept);
}

// A key the terminal keeps gets a function only when the user says so:
// asks on the status row, true on Y.
bool confirmKeptKey(int k) {
  std::string kept = keptKeyReason(appState.KeyTable[k].name);
  if (kept.empty()) return true;
  showPrompt(" " + kept + ": bind it anyway? (Y/N)");
  pc::InputEvent event;
  KeyCode key = 0;
  while ((key = get_key_or_event(event)) == 0 && event.kind != pc::InputEvent::Kind::Press) {}
  flush_keys();
  return key == 'y' || key == 'Y';
}

// A sequence shown byte by byte: Esc as ESC, other control bytes as ^X,
// DEL, bytes from 128 in hex, the rest as themselves; spaces between.
std::string spelledOut(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    if (b == 27) out += "ESC";
    else if (b < 32) out += std::string("^") + static_cast<char>(b + 64);
    else if (b == 32) out += "SP";
    else if (b == 127) out += "DEL";
    else if (b >= 128) { std::snprintf(hex, sizeof hex, "x%02X", b); out += hex; }
    else out += static_cast<char>(b);
  }
  return out;
}

// F3: waits for one key, hot keys included, and returns the row of its cell
// (the cursor unchanged when it has none). `note` gets what the status row
// is to say instead of the cursor's key: a key without a cell, or a sequence
// the terminal sent that is no key. A mouse press gives up.
int findKey(int cursor, std::string& note) {
  std::string name = pc::terminalFacts().name;
  bool keeps = !pc::terminalFacts().kept.empty();
  showPrompt(keeps ? " Press the key to find (" + std::string(1, kKeptKeyMark) + " " + name +
                         " keeps for itself: they never arrive)"
                   : std::string(" Press the key to find"));
  pc::InputEvent event;
  for (;;) {
    KeyCode key = get_key_or_event(event, false);
    flush_keys();
    if (key != 0) {
      int row = keyRowOfCode(key);
      if (row >= 0) return row;
      char text[80];
      std::snprintf(text, sizeof text, " That key (code %d) has no cell in the grid", key);
      note = text;
      return cursor;
    }
    if (event.kind == pc::InputEvent::Kind::Unknown) {
      note = " Unknown key sequence: " + spelledOut(event.bytes);
      return cursor;
    }
    if (event.kind == pc::InputEvent::Kind::Press) return cursor;
  }
}


// ---------------------------------------------------------------------------
// Keys of the grid and the list beyond tagging and moving: find by name,
// back to the default, undo and redo
// ---------------------------------------------------------------------------

constexpr KeyCode kKeyBackspace = 8;

// Draws the grid, or the list, with row k selected (scrolled into view).
using ShowRow = std::function<void(int k)>;

// The find prompt: each keystroke selects the first row whose function's
// name holds the text; ENTER or "/" the next one, wrapping. ESC or a click
// leaves it with the selection where it is. Any other key leaves it too and
// is returned, for the caller to handle; otherwise 0.
KeyCode findByName(int& selected, const ShowRow& show) {
  std::string& text = appState.keyEditor.findText;
  text.clear();
  bool missed = false;  // the last search found nothing
  for (;;) {
    show(selected);
    showPrompt(" Find: " + text + (missed ? "  (no match)" : ""));
    pc::InputEvent event;
    KeyCode key = get_key_or_event(event);
    if (key == 0) {
      if (event.kind == pc::InputEvent::Kind::Press) return 0;
      continue;
    }
    int from;
    if (key == kKeyEsc) return 0;
    if (key == kKeyEnter || key == '/') {
      from = selected + 1;
    } else if (key == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
      if (text.empty()) {  // nothing to look for: the cursor stays
        missed = false;
        continue;
      }
      from = 0;
    } else if (key >= 32 && key < 127) {
      text += static_cast<char>(key);
      from = 0;
    } else {
      return key;
    }
    int found = findFunctionRow(text, from % kKeyTableRows);
    if (found >= 0) selected = found;
    else if (!missed) pc::beep();
    missed = found < 0;
  }
}

// "D": asks, and on Y puts every function back on its default key.
std::string askAllDefaults() {
  showPrompt(" Put every key back to its default? (Y/N)");
  pc::InputEvent event;
  KeyCode key = 0;
  while ((key = get_key_or_event(event)) == 0 && event.kind != pc::InputEvent::Kind::Press) {}
  flush_keys();
  if (key != 'y' && key != 'Y') return "";
  if (!putAllDefaults()) return " Every key is on its default already";
  appState.TaggedKey = -1;
  return "";
}

// Handles the keys shared by the grid and the list on the selected row;
// false for any other key. `note` gets what the status row is to say until
// the next key; `pending` a key that left the find prompt, to be handled next.
bool editKey(KeyCode key, int& selected, std::string& note, KeyCode& pending, const ShowRow& show) {
  switch (key) {
    case '/':
      pending = findByName(selected, show);
      return true;
    case 'd': {
      std::string why = putBackDefault(selected);
      if (why.empty()) appState.TaggedKey = -1;
      else note = " " + why;
      return true;
    }
    case 'D': note = askAllDefaults(); return true;
    case 'u':
      if (undoChange()) appState.TaggedKey = -1;
      else note = " Nothing to undo: the bindings are as loaded";
      return true;
    case 'U':
      if (redoChange()) appState.TaggedKey = -1;
      else note = " Nothing to redo";
      return true;
    default: return false;
  }
}

// Saves MO.KEY. A save that took in another program's changes sets the
// rows up afresh: a tag on a row left without a function goes.
int saveBindings() {
  int saved = saveKeyBindings();
  if (appState.TaggedKey >= 0 && appState.KeyTable[appState.TaggedKey].function < 0) appState.TaggedKey = -1;
  return saved;
}

}  // namespace

void drawKeyGrid(int cursor) {
  set_text_cursor(kGridTop, 1);
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      int k = r + kGridRows * c;
      set_bg(k == cursor ? 1 : 0);
      set_fg(rowForeground(k));
      const KeyBinding& row = appState.KeyTable[k];
      bool kept = row.name[0] != '.' && !keptKeyReason(row.name).empty();
      print_text_colored(" %c%-11s", kept ? kKeptKeyMark : ' ', row.name);
    }
    write_text("\n");
  }
  // The status row keeps the colours painted on it at the start.
  showStatus(statusText(cursor));
  mark_selection(kGridTop + cursor % kGridRows, 1 + kCellWidth * (cursor / kGridRows) + 2);
}

int runKeyList(int cursor) {
  open_window(kListLeft, kListTop, kListRight, kListBottom, 7, 0, 2, 0);
  int top = cursor;  // first row shown
  int line = 0;      // highlighted line
  auto draw = [&] {
    top = std::clamp(top, 0, kListLastTop);
    for (int i = 0; i < kListLines; ++i) {
      const int k = top + i;
      const KeyBinding& row = appState.KeyTable[k];
      set_text_cursor(kListInsideTop + i, kListInsideLeft);
      set_bg(i == line ? 1 : 0);
      set_fg(rowForeground(k));
      paint_rect(kListInsideLeft, kListInsideTop + i, kListInsideRight, kListInsideTop + i);
      bool kept = row.name[0] != '.' && !keptKeyReason(row.name).empty();
      print_text("%c%11s  %s", kept ? kKeptKeyMark : ' ', row.name, row.free ? "-" : describe(row));
      clear_to_eol();
    }
    // On the highlighted line's key name.
    const char* name = appState.KeyTable[top + line].name;
    const int nameCol = kListInsideLeft + 1 + 11 - static_cast<int>(std::strlen(name));
    mark_selection(kListInsideTop + line, nameCol);
  };
  // Row k highlighted, the list scrolled only as far as needed to show it.
  auto showRow = [&](int k) {
    if (k < top || k >= top + kListLines) top = std::min(k, kListLastTop);
    line = k - top;
    draw();
  };
  std::string note;     // said on the status row until the next key
  KeyCode pending = 0;  // a key that left the find prompt
  for (;;) {
    draw();
    showStatus(note.empty() ? statusText(cursor) : note);
    note.clear();
    pc::InputEvent event;
    KeyCode key = pending;
    pending = 0;
    if (key == 0) key = get_key_or_event(event);
    if (key == 0) {
      int i = event.row - kListInsideTop;
      if (isLeftPress(event) && i >= 0 && i < kListLines && event.col >= kListInsideLeft &&
          event.col <= kListInsideRight)
        line = i;
      else if (event.kind == pc::InputEvent::Kind::WheelDown)
        top += kListLines;
      else if (event.kind == pc::InputEvent::Kind::WheelUp)
        top -= kListLines;
      continue;
    }
    int selected = top + line;
    if (editKey(key, selected, note, pending, showRow)) {
      if (selected != top + line) showRow(selected);
      continue;
    }
    switch (key) {
      case kKeyEsc:
        close_window();
        return cursor;
      case kKeyPgDn: top += kListLines; break;
      case kKeyPgUp: top -= kListLines; break;
      case kKeyDown:
        if (line < kListLines - 1) ++line; else ++top;
        break;
      case kKeyUp:
        if (line > 0) --line; else --top;
        break;
      case kKeyHome: top = 0; break;
      case kKeyEnd: top = kListLastTop; break;
      case kKeyEnter: moveTaggedOnto(top + line); break;
      case kKeySpace: toggleTag(top + line); break;
      default: break;  // redraw only
    }
  }
}

void runKeyBindingEditor() {
  setUpRows();
  drawEditorFrame();
  int cursor = 0;
  std::string note = spareHelpNote();  // said on the status row until the next key
  KeyCode pending = 0;  // a key that left the find prompt
  const ShowRow showCell = [](int k) { drawKeyGrid(k); };
  for (;;) {
    drawKeyGrid(cursor);
    if (!note.empty()) showStatus(note);
    note.clear();
    pc::InputEvent event;
    KeyCode key = pending;
    pending = 0;
    if (key == 0) {
      key = get_key_or_event(event);
      // Type-ahead is dropped, but for the text that follows "/".
      if (key != '/') flush_keys();
    }
    if (key == 0) {
      // A click moves the cursor to its cell; a double click also tags.
      int k = isLeftPress(event) ? gridCellAt(event.row, event.col) : -1;
      if (k >= 0) {
        cursor = k;
        if (event.clicks == 2) toggleTag(k);
      }
      continue;
    }
    if (editKey(key, cursor, note, pending, showCell)) continue;
    switch (key) {
      case kKeyF3: cursor = findKey(cursor, note); break;
      case kKeyEsc: return;  // nothing saved, nothing asked
      case kKeyTab: runKeyList(cursor); break;
      case kKeySpace: toggleTag(cursor); break;
      case kKeyEnter: moveTaggedOnto(cursor); break;
      case kKeyF2: saveBindings(); break;
      case kKeyAltX:
        // Leaves only with the bindings safely saved; after a failed save the
        // user's changes are still here to save again or to drop with ESC.
        if (saveBindings() == 0) return;
        break;
      default: cursor = movedCursor(cursor, key); break;
    }
  }
}
