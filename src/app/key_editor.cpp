#include "app/key_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/error_box.h"
#include "common/word_match.h"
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

// The appState.KeyTable row of the grid cell at screen (row, col), or -1 off the grid.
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

// The mark after the name of a key whose function is not its default one
// (the key carries another function, or none where it has one by default):
// a character, so that it shows on a monochrome screen and to a screen
// reader as well.
constexpr char kChangedMark = '*';
// The mark in the first column of a grid cell whose function the find
// prompt matches, while the prompt is open: code page 437's right-pointing
// triangle. (The column before the name holds the mark of a key the
// terminal keeps.)
constexpr char kMatchMark = '\x10';

// True when row k carries a function other than its key's default one, or
// none where its key has one by default. Placeholders never do.
bool differsFromDefault(int k) {
  const KeyBinding& row = appState.KeyTable[k];
  if (row.name[0] == '.') return false;
  return row.function != defaultFunctionOfCode(row.code);
}

// True when row k carries a function whose name holds every word of `text`.
bool matchesFind(int k, const std::string& text) {
  const KeyBinding& row = appState.KeyTable[k];
  return row.function >= 0 && row.description && holdsEveryWord(row.description, text);
}

// The rows whose functions hold every word of `text`, in row order.
std::vector<int> matchingRows(const std::string& text) {
  std::vector<int> rows;
  for (int k = 0; k < kKeyTableRows; ++k)
    if (matchesFind(k, text)) rows.push_back(k);
  return rows;
}

// How many rows carry a function: what a find looks through.
int boundRows() { return static_cast<int>(matchingRows("").size()); }

// SPACE on row k: tags a row that carries a function when none is tagged,
// and clears the tag otherwise. Free rows and placeholders are passed over.
void toggleTag(int k) {
  const KeyBinding& row = appState.KeyTable[k];
  if (row.free != 0 || row.name[0] == '.') return;
  appState.TaggedKey = static_cast<int16_t>(appState.TaggedKey < 0 ? k : -1);
}

// ---------------------------------------------------------------------------
// What a change did, for the status row
// ---------------------------------------------------------------------------

// One function whose key a change moved: its row before and after (-1: no
// key, or one without a cell).
struct KeyChange {
  int function;
  int from;
  int to;
};

// The row of function f's key in `state`, -1 for none (past the end of the
// list, no key, or a key without a cell).
int rowIn(const BindingState& state, int f) {
  for (int g = 0; g < f; ++g)
    if (state.codes[g] == 0) return -1;
  return state.codes[f] == 0 ? -1 : keyRowOfCode(state.codes[f]);
}

// The functions whose keys differ between `before` and `after`.
std::vector<KeyChange> changesBetween(const BindingState& before, const BindingState& after) {
  std::vector<KeyChange> changes;
  for (int f = 0; f < kBindableFunctions; ++f) {
    int from = rowIn(before, f), to = rowIn(after, f);
    if (from != to) changes.push_back({f, from, to});
  }
  return changes;
}

const char* rowName(int k) { return k >= 0 ? appState.KeyTable[k].name : "N/A"; }

// "Delete Line CTRL-Y -> ALT-F4", each change so; several are counted first.
std::string describeChanges(const std::vector<KeyChange>& changes) {
  std::string text;
  if (changes.size() > 1) text = std::to_string(changes.size()) + " functions, ";
  for (const KeyChange& c : changes) {
    if (&c != &changes.front()) text += ", ";
    text += std::string(EditorFunctionNames[c.function]) + " " + rowName(c.from) + " -> " + rowName(c.to);
  }
  return text;
}

// The key a change leaves the cursor on: where the first function moved
// went, or where it came from when it went to no key; `cursor` when nothing
// moved.
int changedRow(const std::vector<KeyChange>& changes, int cursor) {
  if (changes.empty()) return cursor;
  const KeyChange& c = changes.front();
  return c.to >= 0 ? c.to : c.from >= 0 ? c.from : cursor;
}

// ENTER on row k: moves the tagged row's function onto row k by the rule of
// every move, or refuses with the tone and the rule in the error box. With
// nothing tagged, or onto the tagged key itself, there is nothing to move.
// Returns what the status row is to say.
bool confirmKeptKey(int k);

std::string moveTaggedOnto(int k) {
  BindingState before = currentBindings();
  std::string why = kMoveRule;
  if (appState.TaggedKey >= 0 && k != appState.TaggedKey && appState.KeyTable[k].free && !confirmKeptKey(k)) return "";
  if (appState.TaggedKey >= 0 && k != appState.TaggedKey) why = moveFunctions({{appState.KeyTable[appState.TaggedKey].function, k}});
  if (!why.empty()) {
    pc::beep();
    showErrorBox(std::string(" ").append(why, 0, why.find('\n')).c_str());
    return "";
  }
  rememberBindings(before);
  appState.TaggedKey = -1;
  return " moved: " + describeChanges(changesBetween(before, currentBindings()));
}

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

// The title row: the editor's keys, help on the key that opens it now (the
// hot key MO.KEY gave Online Help at the start; none when it has no key).
// Where a long key name leaves no room, the bars lose their blanks.
std::string headerText() {
  std::vector<std::string> parts = {"Key Bindings", "(SPACE) Tag", "(ENTER) Move"};
  if (int row = keyRowOfCode(hot_key_code(2)); row >= 0 && hot_key_code(2) > 0)
    parts.push_back(std::string("(") + appState.KeyTable[row].name + ") Help");
  parts.insert(parts.end(), {"(F2) Save", "(TAB) List"});
  for (const char* bar : {" │ "_cp, "│"_cp}) {
    std::string text = " ";
    for (const std::string& part : parts) text += (&part == &parts.front() ? "" : bar) + part;
    if (text.size() <= 80 || std::string(bar).size() == 1) return text.substr(0, 80);
  }
  return "";
}

// The title row in bright white on blue, the status row's yellow on blue,
// and bright white on black for the grid.
void drawEditorFrame() {
  clear_window();
  set_colors(15, 1, screen_state().border);
  paint_rect(1, 1, 80, 1);
  write_text((headerText() + "\n\n\n").c_str());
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

// Draws the grid, or the list, with row k selected (scrolled into view) and
// the matches of the find text `text` shown ("" while no prompt is open).
using ShowRow = std::function<void(int k, const std::string& text)>;

// The match after row `selected` in `matches` (wrapping round), or before it
// when `step` is -1.
int nextMatch(const std::vector<int>& matches, int selected, int step) {
  const int n = static_cast<int>(matches.size());
  if (step > 0) {
    for (int k : matches)
      if (k > selected) return k;
    return matches.front();
  }
  for (int i = n - 1; i >= 0; --i)
    if (matches[i] < selected) return matches[i];
  return matches.back();
}

// The find prompt: each keystroke selects the first row whose function's
// name holds every word of the text, in any order; ENTER or "/" the next one,
// wrapping; with `arrowsStep` (the list), Down and Up the next and the one
// before. The status row counts the matches ("3 of 72"). ESC or a click
// leaves it with the selection where it is. Any other key leaves it too and
// is returned, for the caller to handle; otherwise 0.
KeyCode findByName(int& selected, const ShowRow& show, bool arrowsStep) {
  std::string& text = appState.keyEditor.findText;
  text.clear();
  bool missed = false;  // the last search found nothing
  for (;;) {
    const std::vector<int> matches = text.empty() ? std::vector<int>{} : matchingRows(text);
    show(selected, text);
    std::string prompt = " Find: " + text;
    std::string count;
    if (missed) count = "  (no match)";
    else if (!text.empty()) count = "  (" + std::to_string(matches.size()) + " of " + std::to_string(boundRows()) + ")";
    showStatus(prompt + count);
    mark_selection(kStatusRow, static_cast<int>(std::min<std::size_t>(prompt.size(), 79)) + 1);
    pc::InputEvent event;
    KeyCode key = get_key_or_event(event);
    if (key == 0) {
      if (event.kind == pc::InputEvent::Kind::Press) return 0;
      continue;
    }
    if (key == kKeyEsc) return 0;
    int step = 0;  // to the next match (1), the one before (-1), the first (0)
    if (key == kKeyEnter || key == '/' || (arrowsStep && key == kKeyDown)) {
      step = 1;
    } else if (arrowsStep && key == kKeyUp) {
      step = -1;
    } else if (key == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
      if (text.empty()) {  // nothing to look for: the cursor stays
        missed = false;
        continue;
      }
    } else if (key >= 32 && key < 127) {
      text += static_cast<char>(key);
    } else {
      return key;
    }
    if (text.empty()) continue;
    const std::vector<int> found = matchingRows(text);
    if (!found.empty()) selected = step == 0 ? found.front() : nextMatch(found, selected, step);
    else if (!missed) pc::beep();
    missed = found.empty();
  }
}

// "D": asks, and on Y puts every function back on its default key. Returns
// what the status row is to say.
std::string askAllDefaults() {
  showPrompt(" Put every key back to its default? (Y/N)");
  pc::InputEvent event;
  KeyCode key = 0;
  while ((key = get_key_or_event(event)) == 0 && event.kind != pc::InputEvent::Kind::Press) {}
  flush_keys();
  if (key != 'y' && key != 'Y') return "";
  BindingState before = currentBindings();
  if (!putAllDefaults()) return " Every key is on its default already";
  appState.TaggedKey = -1;
  const std::size_t moved = changesBetween(before, currentBindings()).size();
  return " Every function back on its default key (" + std::to_string(moved) + " moved)";
}

// Handles the keys shared by the grid and the list on the selected row;
// false for any other key. A change puts `selected` on the key it changed;
// `note` gets what the status row is to say until the next key (what was
// done, or why not); `pending` a key that left the find prompt, to be handled
// next.
bool editKey(KeyCode key, int& selected, std::string& note, KeyCode& pending, const ShowRow& show,
             bool arrowsStep) {
  const BindingState before = currentBindings();
  switch (key) {
    case '/':
      pending = findByName(selected, show, arrowsStep);
      return true;
    case 'd': {
      std::string why = putBackDefault(selected);
      if (!why.empty()) {
        note = " " + why;
        return true;
      }
      appState.TaggedKey = -1;
      std::vector<KeyChange> changes = changesBetween(before, currentBindings());
      selected = changedRow(changes, selected);
      if (!changes.empty())
        note = std::string(" ") + EditorFunctionNames[changes.front().function] + " back on " + rowName(changes.front().to);
      return true;
    }
    case 'D': note = askAllDefaults(); return true;
    case 'u': {
      if (!undoChange()) {
        note = " Nothing to undo: the bindings are as loaded";
        return true;
      }
      appState.TaggedKey = -1;
      // Told as the change it takes back: from the key the function is on
      // again to the one it leaves.
      std::vector<KeyChange> changes = changesBetween(currentBindings(), before);
      for (KeyChange& c : changes) std::swap(c.from, c.to);
      selected = changedRow(changes, selected);
      for (KeyChange& c : changes) std::swap(c.from, c.to);
      note = " undone: " + describeChanges(changes);
      return true;
    }
    case 'U': {
      if (!redoChange()) {
        note = " Nothing to redo";
        return true;
      }
      appState.TaggedKey = -1;
      std::vector<KeyChange> changes = changesBetween(before, currentBindings());
      selected = changedRow(changes, selected);
      note = " redone: " + describeChanges(changes);
      return true;
    }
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

void drawKeyGrid(int cursor, const std::string& matching) {
  set_text_cursor(kGridTop, 1);
  char cell[kCellWidth + 1];
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridColumns; ++c) {
      int k = r + kGridRows * c;
      set_bg(k == cursor ? 1 : 0);
      set_fg(rowForeground(k));
      const KeyBinding& row = appState.KeyTable[k];
      bool kept = row.name[0] != '.' && !keptKeyReason(row.name).empty();
      std::string name = row.name;
      if (differsFromDefault(k)) name += kChangedMark;
      std::snprintf(cell, sizeof cell, "%c%c%-11s", !matching.empty() && matchesFind(k, matching) ? kMatchMark : ' ',
                    kept ? kKeptKeyMark : ' ', name.c_str());
      print_text_colored("%s", cell);
    }
    write_text("\n");
  }
  // The status row keeps the colours painted on it at the start.
  showStatus(statusText(cursor));
  mark_selection(kGridTop + cursor % kGridRows, 1 + kCellWidth * (cursor / kGridRows) + 2);
}

int runKeyList(int cursor) {
  open_window(kListLeft, kListTop, kListRight, kListBottom, 7, 0, 2, 0);
  std::vector<int> allRows;
  for (int k = 0; k < kKeyTableRows; ++k) allRows.push_back(k);
  std::vector<int> rows = allRows;  // the rows listed: all, or a find's matches
  int top = cursor;  // index in `rows` of the first line shown
  int line = 0;      // highlighted line
  auto lastTop = [&] { return std::max(0, static_cast<int>(rows.size()) - kListLines); };
  auto selectedRow = [&] {
    const int i = top + line;
    return i < static_cast<int>(rows.size()) ? rows[i] : -1;
  };
  auto draw = [&] {
    top = std::clamp(top, 0, lastTop());
    for (int i = 0; i < kListLines; ++i) {
      set_text_cursor(kListInsideTop + i, kListInsideLeft);
      const bool listed = top + i < static_cast<int>(rows.size());
      const int k = listed ? rows[top + i] : 0;
      set_bg(listed && i == line ? 1 : 0);
      set_fg(listed ? rowForeground(k) : 7);
      paint_rect(kListInsideLeft, kListInsideTop + i, kListInsideRight, kListInsideTop + i);
      if (listed) {
        const KeyBinding& row = appState.KeyTable[k];
        bool kept = row.name[0] != '.' && !keptKeyReason(row.name).empty();
        print_text("%c%11s%c %s", kept ? kKeptKeyMark : ' ', row.name, differsFromDefault(k) ? kChangedMark : ' ',
                   row.free ? "-" : describe(row));
      }
      clear_to_eol();
    }
    // On the highlighted line's key name.
    if (int k = selectedRow(); k >= 0) {
      const int nameCol = kListInsideLeft + 1 + 11 - static_cast<int>(std::strlen(appState.KeyTable[k].name));
      mark_selection(kListInsideTop + line, nameCol);
    }
  };
  // Row k highlighted where it is listed, the list scrolled only as far as
  // needed to show it.
  auto highlight = [&](int k) {
    auto at = std::find(rows.begin(), rows.end(), k);
    if (at == rows.end()) {
      line = kListLines;  // not listed: no line highlighted
      return;
    }
    const int i = static_cast<int>(at - rows.begin());
    if (i < top || i >= top + kListLines) top = std::min(i, lastTop());
    line = i - top;
  };
  // While the find prompt is open, only the matches are listed.
  const ShowRow showRow = [&](int k, const std::string& text) {
    rows = text.empty() ? allRows : matchingRows(text);
    highlight(k);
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
    if (editKey(key, selected, note, pending, showRow, true)) {
      // The whole list again, the selection kept (or moved to the key a
      // change changed).
      showRow(selected, "");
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
      case kKeyEnter: note = moveTaggedOnto(top + line); break;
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
  const ShowRow showCell = [](int k, const std::string& text) { drawKeyGrid(k, text); };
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
    if (editKey(key, cursor, note, pending, showCell, false)) continue;
    switch (key) {
      case kKeyF3: cursor = findKey(cursor, note); break;
      case kKeyEsc: return;  // nothing saved, nothing asked
      case kKeyTab: runKeyList(cursor); break;
      case kKeySpace: toggleTag(cursor); break;
      case kKeyEnter: note = moveTaggedOnto(cursor); break;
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
