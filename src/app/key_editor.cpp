#include "app/key_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/error_box.h"
#include "common/title_row.h"
#include "common/word_match.h"
#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "app/key_merge.h"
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
constexpr std::size_t kStatusWidth = 79;  // the characters a status row holds
constexpr int kCellWidth = 13;    // two blanks and the name in 11

// The list window and its inside, where the lines go.
constexpr int kListLeft = 15, kListTop = 4, kListRight = 65, kListBottom = 24;
constexpr int kListInsideLeft = kListLeft + 2;
constexpr int kListInsideTop = kListTop + 1;
constexpr int kListInsideRight = kListRight - 2;
constexpr int kListLines = kListBottom - kListTop - 1;       // 19

constexpr const char* kNotAvailable = "Key not available for use";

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
// Returns what the status row is to say.
std::string toggleTag(int k) {
  const KeyBinding& row = appState.KeyTable[k];
  if (row.name[0] == '.') return std::string(" ") + kNotAvailable;
  if (row.free != 0) return std::string(" ") + row.name + " is free: SPACE tags a key that runs a function";
  if (appState.TaggedKey >= 0) {
    const std::string name = appState.KeyTable[appState.TaggedKey].name;
    appState.TaggedKey = -1;
    return " tag taken off " + name;
  }
  appState.TaggedKey = static_cast<int16_t>(k);
  return std::string(" tagged ") + row.name + " " + describe(row) + ": ENTER on a free key moves it";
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

// Refuses a move or a swap: the tone, then the box with `why` (its first
// line) until a key is pressed, which it returns.
KeyCode refuse(const std::string& why) {
  pc::beep();
  return showErrorBox(std::string(" ").append(why, 0, why.find('\n')).c_str());
}

std::string swapTaggedWith(int k);

// True when row k is a key (no placeholder) that another function than the
// tagged one runs: ENTER on it is refused, and s swaps the two.
bool holdsAnother(int k) {
  const KeyBinding& row = appState.KeyTable[k];
  return appState.TaggedKey >= 0 && k != appState.TaggedKey && row.name[0] != '.' && !row.free && row.function >= 0;
}

std::string moveTaggedOnto(int k) {
  const int t = appState.TaggedKey;
  if (holdsAnother(k)) {
    // The box says s swaps the two: s that closes it does so.
    if (refuse(std::string(appState.KeyTable[k].name) + " runs " + describe(appState.KeyTable[k]) +
               ": s swaps it with " + describe(appState.KeyTable[t])) == 's')
      return swapTaggedWith(k);
    return "";
  }
  BindingState before = currentBindings();
  std::string why = kMoveRule;
  if (t >= 0 && k != t && appState.KeyTable[k].free && !confirmKeptKey(k)) return "";
  if (t >= 0 && k != t) why = moveFunctions({{appState.KeyTable[t].function, k}});
  if (!why.empty()) {
    refuse(why);
    return "";
  }
  rememberBindings(before);
  appState.TaggedKey = -1;
  return " moved: " + describeChanges(changesBetween(before, currentBindings()));
}

// "s" on row k: the tagged key's function and row k's change places, as one
// change; on a free key, s moves as ENTER does. Returns what the status row
// is to say.
std::string swapTaggedWith(int k) {
  const int t = appState.TaggedKey;
  if (t < 0) return " Nothing tagged: SPACE tags a key, then s on another swaps their functions";
  if (!holdsAnother(k)) return moveTaggedOnto(k);
  const int mine = appState.KeyTable[t].function, theirs = appState.KeyTable[k].function;
  BindingState before = currentBindings();
  if (std::string why = moveFunctions({{mine, k}, {theirs, t}}); !why.empty()) {
    refuse(why);
    return "";
  }
  rememberBindings(before);
  appState.TaggedKey = -1;
  return std::string(" swapped: ") + EditorFunctionNames[mine] + " onto " + appState.KeyTable[k].name + ", " +
         EditorFunctionNames[theirs] + " onto " + appState.KeyTable[t].name;
}

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

// How many functions have other keys than in MO.KEY as last read or saved.
int unsavedChanges() {
  const KeyList now = keyListOf(appState.FunctionKeyCodes), file = keyListOf(appState.keysRead.values.data());
  int n = 0;
  for (int f = 0; f < kBindableFunctions; ++f) n += now[f] != file[f];
  return n;
}

// The title row: the editor's keys, help on the key that opens it now (the
// hot key MO.KEY gave Online Help at the start, or the spare one where the
// terminal keeps that; none when it has no key), and while there are
// changes not saved, how many ("(F2) Save 3 changes"). Where a long key
// name leaves no room, the bars lose their blanks, then the count its word.
std::string headerText() {
  std::vector<std::string> parts = {"Key Bindings", "(SPACE) Tag", "(ENTER) Move"};
  if (const char* help = workingHelpKey(); *help) parts.push_back(std::string("(") + help + ") Help");
  parts.insert(parts.end(), {savePart(), "(TAB) List"});
  std::vector<std::string> shorter = parts;
  const int unsaved = unsavedChanges();
  parts[parts.size() - 2] += unsavedCount(unsaved);
  shorter[shorter.size() - 2] += unsavedCount(unsaved, true);
  return fitTitleRow(parts, shorter);
}

// The title row in bright white on blue, whatever window is open; drawn
// with the grid and the list, as the help key it names may change.
void drawTitleRow() {
  TextState state = current_text_state();
  use_whole_screen();
  set_colors(15, 1, screen_state().border);
  paint_rect(1, 1, 80, 1);
  set_text_cursor(1, 1);
  print_text("%-80s", headerText().c_str());
  set_text_state(state);
}

// The title row, the status row's yellow on blue, and bright white on black
// for the grid.
void drawEditorFrame() {
  appState.keyEditor.underStatus.clear();  // the whole screen is drawn anew
  clear_window();
  drawTitleRow();
  set_colors(15, 1, screen_state().border);
  set_fg(14);
  paint_rect(1, kStatusRow, 80, kStatusRow);
  set_colors(15, 0, screen_state().border);
}

// Gives the row above the status row back where the status took it.
void releaseStatusRow() {
  std::vector<uint8_t>& under = appState.keyEditor.underStatus;
  if (under.empty()) return;
  restore_rect(1, kStatusRow - 1, 80, kStatusRow - 1, under.data());
  under.clear();
}

// Writes `rows` (one, or two where one would not hold it all) on the status
// row in the colours it has, over the whole screen's width whatever window
// is open: the last on the status row, the one before on the row above,
// which takes the status row's colours until the status is one row again.
void showStatus(const std::vector<std::string>& rows) {
  TextState state = current_text_state();
  use_whole_screen();
  releaseStatusRow();
  if (rows.size() > 1) {
    std::vector<uint8_t>& under = appState.keyEditor.underStatus;
    under.resize(80 * 2);
    save_rect(1, kStatusRow - 1, 80, kStatusRow - 1, under.data());
    for (int col = 1; col <= 80; ++col)
      write_cell_byte(pc::cellOffset(kStatusRow - 1, col) + 1, read_cell_byte(pc::cellOffset(kStatusRow, col) + 1));
    set_text_cursor(kStatusRow - 1, 1);
    print_text("%s", rows[rows.size() - 2].substr(0, kStatusWidth).c_str());
    clear_to_eol();
  }
  set_text_cursor(kStatusRow, 1);
  print_text("%s", rows.empty() ? "" : rows.back().substr(0, kStatusWidth).c_str());
  clear_to_eol();
  set_text_state(state);
}
void showStatus(const std::string& text) { showStatus(std::vector<std::string>{text}); }

// What a key did, as the status row says it: on two rows where one does not
// hold it, broken after a comma (else at a blank).
std::vector<std::string> noteRows(const std::string& note) {
  if (note.size() <= kStatusWidth) return {note};
  std::size_t cut = note.rfind(", ", kStatusWidth - 1);
  if (cut != std::string::npos && cut > 0) return {note.substr(0, cut + 1), note.substr(cut + 1)};
  cut = note.rfind(' ', kStatusWidth);
  if (cut == std::string::npos || cut == 0) cut = kStatusWidth;
  return {note.substr(0, cut), " " + note.substr(cut + (note[cut] == ' ' ? 1 : 0))};
}

// A question on the status row; the answer is typed after it.
void showPrompt(const std::vector<std::string>& rows) {
  showStatus(rows);
  mark_selection(kStatusRow, static_cast<int>(std::min<std::size_t>(rows.back().size(), kStatusWidth)) + 1);
}
void showPrompt(const std::string& text) { showPrompt(std::vector<std::string>{text}); }

// The status row's own text: the name and function of row k, and why the
// terminal keeps the key where it does; where that is more than the row
// holds, why goes on the row above.
std::vector<std::string> statusText(int k) {
  const KeyBinding& row = appState.KeyTable[k];
  char text[120];
  std::snprintf(text, sizeof text, " %11s │ %s"_cp, row.name, row.free ? "*Not in use*" : describe(row));
  std::string kept = row.name[0] == '.' ? "" : keptKeyReason(row.name);
  if (kept.empty()) return {text};
  std::string whole = text + (" │ "_cp + kept);
  if (whole.size() <= kStatusWidth) return {whole};
  return {" " + kept, text};
}

// A key the terminal keeps gets a function only when the user says so:
// asks on the status row (on two rows where one does not hold the question
// whole), true on Y.
bool confirmKeptKey(int k) {
  std::string kept = keptKeyReason(appState.KeyTable[k].name);
  if (kept.empty()) return true;
  std::string question = " " + kept + ": bind it anyway? (Y/N)";
  if (question.size() <= kStatusWidth) showPrompt(question);
  else showPrompt({" " + kept + ":", " bind it anyway? (Y/N)"});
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
  auto prompt = [] {
    std::string name = pc::terminalFacts().name;
    bool keeps = !pc::terminalFacts().kept.empty();
    showPrompt(keeps ? " Press the key to find (" + std::string(1, kKeptKeyMark) + " " + name +
                           " keeps for itself: they never arrive)"
                     : std::string(" Press the key to find"));
  };
  prompt();
  pc::InputEvent event;
  for (;;) {
    KeyCode key = get_key_or_event(event, false);
    if (key == 0 && event.kind == pc::InputEvent::Kind::Terminal) {
      drawKeyGrid(cursor);  // its marks, under the prompt again
      prompt();
      continue;
    }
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
// What a command works on
// ---------------------------------------------------------------------------

constexpr KeyCode kKeyBackspace = 8;

// Draws the grid, or the list, with row k selected (scrolled into view) and
// the matches of the find text `text` shown ("" while no prompt is open).
using ShowRow = std::function<void(int k, const std::string& text)>;

// The list window's view of the rows: which are listed (all, or a find's
// matches), the one on its first line and the highlighted line.
struct ListView {
  std::vector<int> rows;
  int top = 0;   // index in `rows` of the first line shown
  int line = 0;  // the highlighted line; kListLines for none

  int lastTop() const { return std::max(0, static_cast<int>(rows.size()) - kListLines); }
  // The row on the highlighted line, or -1.
  int selectedRow() const {
    const int i = top + line;
    return i < static_cast<int>(rows.size()) ? rows[i] : -1;
  }
  // Row k highlighted where it is listed, the list scrolled only as far as
  // needed to show it.
  void highlight(int k) {
    auto at = std::find(rows.begin(), rows.end(), k);
    if (at == rows.end()) {
      line = kListLines;
      return;
    }
    const int i = static_cast<int>(at - rows.begin());
    if (i < top || i >= top + kListLines) top = std::min(i, lastTop());
    line = i - top;
  }
};

// The find prompt's own state while it is open.
struct FindPrompt {
  std::string& text;
  int step = 0;        // the key's move: the next match (1), the one before (-1)
  bool typed = false;  // the key changed the text
};

}  // namespace

struct KeyEditing {
  explicit KeyEditing(KeyEditorPlace where) : place(where) {}

  KeyEditorPlace place;
  KeyCode key = 0;        // the key being handled
  int selected = 0;       // the KeyTable row under the cursor or highlighted
  std::string note;       // what the status row says until the next key
  KeyCode pending = 0;    // a key that ended the find prompt, to be handled next
  bool done = false;      // the grid or the list ends, or the prompt
  ShowRow show;           // the grid or the list, as the find prompt shows it
  ListView* list = nullptr;    // in the list
  FindPrompt* find = nullptr;  // in the find prompt
};

namespace {

// Runs the command for e.key in e.place; false when there is none.
bool runCommand(KeyEditing& e) {
  const KeyEditorCommand* c = keyEditorCommand(e.key, e.place);
  if (!c) return false;
  c->run(e, c->arg);
  return true;
}

// ---------------------------------------------------------------------------
// Moves of the cursor
// ---------------------------------------------------------------------------

// Grid: `arg` rows on, wrapping round the 120 rows (a column is 20).
void gridStep(KeyEditing& e, int arg) { e.selected = (e.selected + arg + kKeyTableRows) % kKeyTableRows; }
// Grid: to row `arg`, the last one for -1.
void gridTo(KeyEditing& e, int arg) { e.selected = arg >= 0 ? arg : kKeyTableRows - 1; }
// List: the first line `arg` lines on (clamped when drawn).
void listScroll(KeyEditing& e, int arg) { e.list->top += arg; }
// List: the highlight `arg` lines on, scrolling at either end.
void listLine(KeyEditing& e, int arg) {
  ListView& v = *e.list;
  if (v.line + arg >= 0 && v.line + arg < kListLines) v.line += arg;
  else v.top += arg;
}

// ---------------------------------------------------------------------------
// The find prompt
// ---------------------------------------------------------------------------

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

void findStep(KeyEditing& e, int arg) { e.find->step = arg; }
void findBack(KeyEditing& e, int) {
  if (!e.find->text.empty()) e.find->text.pop_back();
  e.find->typed = true;
}
void findEnd(KeyEditing& e, int) { e.done = true; }

// The find prompt: each keystroke selects the first row whose function's
// name holds every word of the text, in any order; the commands of the
// prompt's place step through the matches. The status row counts the
// matches ("3 of 72"). ESC or a click leaves it with the selection where it
// is. A key that is neither text nor a command of the prompt leaves it too
// and is returned, for the caller to handle; otherwise 0.
KeyCode findByName(KeyEditing& outer) {
  std::string& text = appState.keyEditor.findText;
  text.clear();
  FindPrompt prompt{text};
  KeyEditing e(outer.place == kInList ? kInListFind : kInGridFind);
  e.find = &prompt;
  int& selected = outer.selected;
  bool missed = false;  // the last search found nothing
  for (;;) {
    const std::vector<int> matches = text.empty() ? std::vector<int>{} : matchingRows(text);
    outer.show(selected, text);
    std::string prompted = " Find: " + text;
    std::string count;
    if (missed) count = "  (no match)";
    else if (!text.empty()) count = "  (" + std::to_string(matches.size()) + " of " + std::to_string(boundRows()) + ")";
    showStatus(prompted + count);
    mark_selection(kStatusRow, static_cast<int>(std::min<std::size_t>(prompted.size(), 79)) + 1);
    pc::InputEvent event;
    KeyCode key = get_key_or_event(event);
    if (key == 0) {
      if (event.kind == pc::InputEvent::Kind::Press) return 0;
      continue;
    }
    e.key = key;
    prompt.step = 0;
    prompt.typed = false;
    if (runCommand(e)) {
      if (e.done) return 0;
    } else if (key >= 32 && key < 127) {
      text += static_cast<char>(key);
      prompt.typed = true;
    } else {
      return key;
    }
    if (text.empty()) {  // nothing to look for: the cursor stays
      missed = false;
      continue;
    }
    if (prompt.step == 0 && !prompt.typed) continue;
    const std::vector<int> found = matchingRows(text);
    if (!found.empty()) selected = prompt.step == 0 ? found.front() : nextMatch(found, selected, prompt.step);
    else if (!missed) pc::beep();
    missed = found.empty();
  }
}

// ---------------------------------------------------------------------------
// Edits: tag, move, back to the default, undo and redo
// ---------------------------------------------------------------------------

void tag(KeyEditing& e, int) { e.note = toggleTag(e.selected); }
void move(KeyEditing& e, int) { e.note = moveTaggedOnto(e.selected); }
void swap(KeyEditing& e, int) { e.note = swapTaggedWith(e.selected); }
void find(KeyEditing& e, int) { e.pending = findByName(e); }

void backToDefault(KeyEditing& e, int) {
  const BindingState before = currentBindings();
  std::string why = putBackDefault(e.selected);
  if (!why.empty()) {
    e.note = " " + why;
    return;
  }
  appState.TaggedKey = -1;
  std::vector<KeyChange> changes = changesBetween(before, currentBindings());
  e.selected = changedRow(changes, e.selected);
  if (!changes.empty())
    e.note = std::string(" ") + EditorFunctionNames[changes.front().function] + " back on " + rowName(changes.front().to);
}

// "D": asks, and on Y puts every function back on its default key.
void allDefaults(KeyEditing& e, int) {
  showPrompt(" Put every key back to its default? (Y/N)");
  pc::InputEvent event;
  KeyCode key = 0;
  while ((key = get_key_or_event(event)) == 0 && event.kind != pc::InputEvent::Kind::Press) {}
  flush_keys();
  if (key != 'y' && key != 'Y') return;
  BindingState before = currentBindings();
  if (!putAllDefaults()) {
    e.note = " Every key is on its default already";
    return;
  }
  appState.TaggedKey = -1;
  const std::vector<KeyChange> changes = changesBetween(before, currentBindings());
  e.selected = changedRow(changes, e.selected);
  if (changes.size() == 1)
    e.note = std::string(" Every function back on its default key: ") + EditorFunctionNames[changes.front().function] +
             " back on " + rowName(changes.front().to);
  else
    e.note = " Every function back on its default key (" + std::to_string(changes.size()) + " moved)";
}

void undo(KeyEditing& e, int) {
  const BindingState before = currentBindings();
  if (!undoChange()) {
    e.note = " Nothing to undo: the bindings are as loaded";
    return;
  }
  appState.TaggedKey = -1;
  // Told as the change it takes back: from the key the function is on
  // again to the one it leaves.
  std::vector<KeyChange> changes = changesBetween(currentBindings(), before);
  for (KeyChange& c : changes) std::swap(c.from, c.to);
  e.selected = changedRow(changes, e.selected);
  for (KeyChange& c : changes) std::swap(c.from, c.to);
  e.note = " undone: " + describeChanges(changes);
}

void redo(KeyEditing& e, int) {
  const BindingState before = currentBindings();
  if (!redoChange()) {
    e.note = " Nothing to redo";
    return;
  }
  appState.TaggedKey = -1;
  std::vector<KeyChange> changes = changesBetween(before, currentBindings());
  e.selected = changedRow(changes, e.selected);
  e.note = " redone: " + describeChanges(changes);
}

// ---------------------------------------------------------------------------
// The grid's own: find a key, the list, save, leave
// ---------------------------------------------------------------------------

// Saves MO.KEY. A save that took in another program's changes sets the
// rows up afresh: a tag on a row left without a function goes. True when
// saved.
bool saveBindings() {
  const bool saved = saveKeyBindings().saved();
  if (appState.TaggedKey >= 0 && appState.KeyTable[appState.TaggedKey].function < 0) appState.TaggedKey = -1;
  return saved;
}

void findAKey(KeyEditing& e, int) { e.selected = findKey(e.selected, e.note); }
void openList(KeyEditing& e, int) { runKeyList(e.selected); }
// Saves; the status row tells how that went (a failure's box has said
// why). True when saved.
bool saved(KeyEditing& e) {
  const bool ok = saveBindings();
  e.note = ok ? " saved MO.KEY" : " MO.KEY not saved";
  return ok;
}
void save(KeyEditing& e, int) { saved(e); }
// Leaves only with the bindings safely saved; after a failed save the
// user's changes are still here to save again or to drop with ESC.
void saveAndLeave(KeyEditing& e, int) { e.done = saved(e); }
// Nothing saved, nothing asked.
void leave(KeyEditing& e, int) { e.done = true; }

}  // namespace

const std::vector<KeyEditorCommand> KeyEditorCommands = {
    // The grid's moves.
    {kKeyUp, "Up", kInGrid, "key_list", nullptr, gridStep, -1},
    {kKeyDown, "Down", kInGrid, "key_list", nullptr, gridStep, 1},
    {kKeyLeft, "Left", kInGrid, "key_list", nullptr, gridStep, -kGridRows},
    {kKeyRight, "Right", kInGrid, "key_list", nullptr, gridStep, kGridRows},
    {kKeyPgUp, "PgUp", kInGrid, "key_list", nullptr, gridStep, -5},
    {kKeyPgDn, "PgDn", kInGrid, "key_list", nullptr, gridStep, 5},
    {kKeyHome, "Home", kInGrid, "key_list", nullptr, gridTo, 0},
    {kKeyEnd, "End", kInGrid, "key_list", nullptr, gridTo, -1},
    // The list's moves.
    {kKeyUp, "Up", kInList, "key_list", nullptr, listLine, -1},
    {kKeyDown, "Down", kInList, "key_list", nullptr, listLine, 1},
    {kKeyPgUp, "PgUp", kInList, "key_list", nullptr, listScroll, -kListLines},
    {kKeyPgDn, "PgDn", kInList, "key_list", nullptr, listScroll, kListLines},
    {kKeyHome, "Home", kInList, "key_list", nullptr, listScroll, -kKeyTableRows},
    {kKeyEnd, "End", kInList, "key_list", nullptr, listScroll, kKeyTableRows},
    // The find prompt's keys.
    {kKeyEnter, "ENTER", kInFind, "key_edit", nullptr, findStep, 1},
    {'/', "/", kInFind, "key_edit", nullptr, findStep, 1},
    {kKeyDown, "Down", kInListFind, "key_edit", nullptr, findStep, 1},
    {kKeyUp, "Up", kInListFind, "key_edit", nullptr, findStep, -1},
    {kKeyBackspace, "BS", kInFind, "key_edit", nullptr, findBack},
    {kKeyEsc, "ESC", kInFind, "key_edit", nullptr, findEnd},
    // Tagging and moving, in the grid and the list.
    {kKeySpace, "SPACE", kInGrid | kInList, "keys", nullptr, tag},
    {kKeyEnter, "ENTER", kInGrid | kInList, "keys", nullptr, move},
    {'s', "s", kInGrid | kInList, "key_edit",
     "swap: the tagged key's function and the one under the cursor\n"
     "change keys (on a free key, s moves as ENTER does)",
     swap},
    {'/', "/", kInGrid | kInList, "key_edit",
     "find a function by words of its name, in any order (\"line\n"
     "del\" finds Delete line); BS takes one back. The bar counts\n"
     "the matches, the grid marks them, the list shows only them;\n"
     "ENTER or / (in the list Down and Up) goes on; ESC ends it.",
     find},
    {'d', "d", kInGrid | kInList, "key_edit",
     "back to the default: a moved function goes back to its own\n"
     "key if that is free; a free key gets its function back.",
     backToDefault},
    {'D', "D", kInGrid | kInList, "key_edit", "every key back to its default, after \"(Y/N)\" is answered Y",
     allDefaults},
    {'u', "u", kInGrid | kInList, "key_edit", "undo the last change (ENTER, s, d, D), back to the file as read",
     undo},
    {'U', "U", kInGrid | kInList, "key_edit", "redo what u undid", redo},
    // The grid's own.
    {kKeyF3, "F3", kInGrid, "key_mouse", nullptr, findAKey},
    {kKeyTab, "TAB", kInGrid, "key_list", nullptr, openList},
    {kKeyF2, "F2", kInGrid, "key_list", "save to MO.KEY and stay; the bar says \"saved MO.KEY\"", save},
    {kKeyAltX, "ALT-X", kInGrid, "key_list", "save to MO.KEY and leave MO-CFG", saveAndLeave},
    {kKeyEsc, "ESC", kInGrid, "key_list", "leave without saving: changes are lost, nothing is asked", leave},
    {kKeyEsc, "ESC", kInList, "key_list", nullptr, leave},
};

const KeyEditorCommand* keyEditorCommand(KeyCode key, KeyEditorPlace place) {
  for (const KeyEditorCommand& c : KeyEditorCommands)
    if (c.key == key && (c.places & place)) return &c;
  return nullptr;
}

std::string keyEditorHelpList(const char* topic) {
  std::size_t width = 0;
  for (const KeyEditorCommand& c : KeyEditorCommands)
    if (c.help && std::strcmp(c.topic, topic) == 0) width = std::max(width, std::strlen(c.keyName));
  std::string text;
  for (const KeyEditorCommand& c : KeyEditorCommands) {
    if (!c.help || std::strcmp(c.topic, topic) != 0) continue;
    std::string indent = "  " + std::string(c.keyName) + std::string(width + 3 - std::strlen(c.keyName), ' ');
    for (const char* line = c.help; *line;) {
      const char* end = std::strchr(line, '\n');
      if (!end) end = line + std::strlen(line);
      text += indent + std::string(line, end) + "\n";
      indent = std::string(width + 5, ' ');
      line = *end ? end + 1 : end;
    }
  }
  return text;
}

void drawKeyGrid(int cursor, const std::string& matching) {
  drawTitleRow();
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
  // The row above the status row is the list's frame while it is open.
  releaseStatusRow();
  open_window(kListLeft, kListTop, kListRight, kListBottom, 7, 0, 2, 0);
  std::vector<int> allRows;
  for (int k = 0; k < kKeyTableRows; ++k) allRows.push_back(k);
  ListView view{allRows, cursor, 0};
  // The terminal said what it keeps, or an edit in the list changed a key's
  // function, after the grid was drawn under the window: the grid's marks
  // beside the window are drawn again, under it.
  auto changedMarks = [] {
    std::string marks;
    for (int k = 0; k < kKeyTableRows; ++k) marks += differsFromDefault(k) ? '*' : ' ';
    return marks;
  };
  unsigned gridDrawnAt = pc::terminalChanges();
  std::string gridMarks = changedMarks();
  auto draw = [&] {
    if (gridDrawnAt != pc::terminalChanges() || gridMarks != changedMarks()) {
      gridDrawnAt = pc::terminalChanges();
      gridMarks = changedMarks();
      close_window();
      drawKeyGrid(cursor);
      open_window(kListLeft, kListTop, kListRight, kListBottom, 7, 0, 2, 0);
    }
    drawTitleRow();
    view.top = std::clamp(view.top, 0, view.lastTop());
    for (int i = 0; i < kListLines; ++i) {
      set_text_cursor(kListInsideTop + i, kListInsideLeft);
      const bool listed = view.top + i < static_cast<int>(view.rows.size());
      const int k = listed ? view.rows[view.top + i] : 0;
      set_bg(listed && i == view.line ? 1 : 0);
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
    if (int k = view.selectedRow(); k >= 0) {
      const int nameCol = kListInsideLeft + 1 + 11 - static_cast<int>(std::strlen(appState.KeyTable[k].name));
      mark_selection(kListInsideTop + view.line, nameCol);
    }
  };
  KeyEditing e(kInList);
  e.list = &view;
  // While the find prompt is open, only the matches are listed.
  e.show = [&](int k, const std::string& text) {
    view.rows = text.empty() ? allRows : matchingRows(text);
    view.highlight(k);
    draw();
  };
  for (;;) {
    draw();
    showStatus(e.note.empty() ? statusText(cursor) : noteRows(e.note));
    e.note.clear();
    pc::InputEvent event;
    KeyCode key = e.pending;
    e.pending = 0;
    if (key == 0) key = get_key_or_event(event);
    if (key == 0) {
      int i = event.row - kListInsideTop;
      if (isLeftPress(event) && i >= 0 && i < kListLines && event.col >= kListInsideLeft &&
          event.col <= kListInsideRight)
        view.line = i;
      else if (event.kind == pc::InputEvent::Kind::WheelDown)
        view.top += kListLines;
      else if (event.kind == pc::InputEvent::Kind::WheelUp)
        view.top -= kListLines;
      continue;
    }
    e.key = key;
    e.selected = view.top + view.line;
    const int selected = e.selected;
    if (!runCommand(e)) continue;  // redraw only
    if (e.done) {
      releaseStatusRow();
      close_window();
      return cursor;
    }
    // The whole list again after a find, the selection kept (or moved to
    // the key a change changed).
    if (e.selected != selected || view.rows.size() != allRows.size()) e.show(e.selected, "");
  }
}

void runKeyBindingEditor() {
  setUpRows();
  drawEditorFrame();
  KeyEditing e(kInGrid);
  e.note = spareHelpNote();
  e.show = [](int k, const std::string& text) { drawKeyGrid(k, text); };
  bool keyed = false;  // a key came since the start
  for (;;) {
    drawKeyGrid(e.selected);
    if (!e.note.empty()) showStatus(noteRows(e.note));
    e.note.clear();
    pc::InputEvent event;
    KeyCode key = e.pending;
    e.pending = 0;
    if (key == 0) {
      key = get_key_or_event(event);
      // Type-ahead is dropped, but for the text that follows "/".
      if (key != '/' && event.kind != pc::InputEvent::Kind::Terminal) flush_keys();
    }
    if (key == 0 && event.kind == pc::InputEvent::Kind::Terminal) {
      // Drawn again as it would have been with the terminal's word at the
      // start: the note of the spare help key stays until the first key.
      if (!keyed) e.note = spareHelpNote();
      continue;
    }
    keyed = true;
    if (key == 0) {
      // A click moves the cursor to its cell; a double click also tags.
      int k = isLeftPress(event) ? gridCellAt(event.row, event.col) : -1;
      if (k >= 0) {
        e.selected = k;
        if (event.clicks == 2) e.note = toggleTag(k);
      }
      continue;
    }
    e.key = key;
    runCommand(e);
    if (e.done) return;
  }
}
