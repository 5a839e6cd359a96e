#include "app/key_moves.h"
#include "app/app_state.h"

#include <algorithm>
#include <cstdio>


namespace {

constexpr const char* kNotAvailable = "Key not available for use";

bool isPlaceholder(const KeyBinding& row) { return row.name[0] == '.'; }

// Index of the list's end marker: the functions from it on have no key.
int listEnd() {
  int end = 0;
  while (end < kEditorFunctions && appState.FunctionKeyCodes[end] != 0) ++end;
  return end;
}

// The row that shows function f, or -1.
int rowOfFunction(int f) {
  for (int k = 0; k < kKeyTableRows; ++k)
    if (appState.KeyTable[k].function == f) return k;
  return -1;
}

// The same keys for the same functions (descriptions aside, which a free
// row may or may not keep).
bool sameBindings(const BindingState& a, const BindingState& b) {
  for (int i = 0; i < kEditorFunctions; ++i)
    if (a.codes[i] != b.codes[i]) return false;
  for (int k = 0; k < kKeyTableRows; ++k)
    if (a.rows[k].free != b.rows[k].free || a.rows[k].function != b.rows[k].function) return false;
  return true;
}

std::string format(const char* pattern, const char* a, const char* b = "") {
  char text[120];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

}  // namespace

void setUpRows() {
  for (KeyBinding& row : appState.KeyTable) {
    row.description = kNotAvailable;
    if (row.code <= 0) continue;
    int j = functionOfCode(row.code);
    if (j < 0) continue;
    row.free = 0;
    row.description = EditorFunctionNames[j];
    row.function = static_cast<int16_t>(j);
  }
}

BindingState currentBindings() {
  BindingState state;
  for (int i = 0; i < kEditorFunctions; ++i) state.codes[i] = appState.FunctionKeyCodes[i];
  for (int k = 0; k < kKeyTableRows; ++k)
    state.rows[k] = {appState.KeyTable[k].free, appState.KeyTable[k].description, appState.KeyTable[k].function};
  return state;
}

void restoreBindings(const BindingState& state) {
  for (int i = 0; i < kEditorFunctions; ++i) appState.FunctionKeyCodes[i] = state.codes[i];
  for (int k = 0; k < kKeyTableRows; ++k) {
    appState.KeyTable[k].free = state.rows[k].free;
    appState.KeyTable[k].description = state.rows[k].description;
    appState.KeyTable[k].function = state.rows[k].function;
  }
}

void rememberBindings() { rememberBindings(currentBindings()); }

void rememberBindings(const BindingState& before) {
  appState.keyEditor.history.remember(before);
}

bool undoChange() {
  BindingState state = currentBindings();
  if (!appState.keyEditor.history.undo(state)) return false;
  restoreBindings(state);
  return true;
}

bool redoChange() {
  BindingState state = currentBindings();
  if (!appState.keyEditor.history.redo(state)) return false;
  restoreBindings(state);
  return true;
}

namespace {

// The name the file and the messages give the key of `code`.
const char* keyNameOfCode(KeyCode code) {
  int row = keyRowOfCode(code);
  return row >= 0 ? appState.KeyTable[row].name : "N/A";
}

// Why the codes as they are now break the rule for the functions `moved`
// (in the order first given), or "". `before` holds the codes before the
// change: two functions it had on one key already break nothing.
std::string ruleBroken(const std::vector<int>& moved, const KeyCode* before) {
  const int end = listEnd();
  for (int f : moved) {
    KeyCode code = appState.FunctionKeyCodes[f];
    if (f >= end || keyRowOfCode(code) < 0) continue;
    for (int g = 0; g < end; ++g) {
      if (g == f || appState.FunctionKeyCodes[g] != code) continue;
      if (before[f] == code && before[g] == code) continue;
      std::string why = std::string(kMoveRule) + "\n" + keyNameOfCode(code);
      if (std::find(moved.begin(), moved.end(), g) == moved.end())
        return why + " still carries " + EditorFunctionNames[g];
      return why + " would carry both " + EditorFunctionNames[std::min(f, g)] + " and " +
             EditorFunctionNames[std::max(f, g)];
    }
  }
  return "";
}

// Moves the function of row `from` onto row `to` (FunctionKeyCodes, both
// rows). No checks, no history.
void moveFunction(int from, int to) {
  KeyBinding& src = appState.KeyTable[from];
  KeyBinding& dst = appState.KeyTable[to];
  int16_t f = src.function;
  appState.FunctionKeyCodes[f] = dst.code;
  dst.function = f;
  dst.description = src.description;
  dst.free = 0;
  src.function = -1;
  src.description = nullptr;
  src.free = 1;
}

}  // namespace

std::string moveFunctions(const std::vector<KeyMove>& moves) {
  for (const KeyMove& m : moves)
    if (m.row >= 0 && isPlaceholder(appState.KeyTable[m.row]))
      return std::string(kMoveRule) + "\n" + appState.KeyTable[m.row].name + " is not available for use";
  KeyCode before[kEditorFunctions];
  std::copy(std::begin(appState.FunctionKeyCodes), std::end(appState.FunctionKeyCodes), before);
  std::vector<int> moved;  // functions in the order first given
  std::vector<int> landing(kEditorFunctions, -2);  // each moved function's row, -1 none
  for (const KeyMove& m : moves) {
    const KeyCode code = m.row >= 0 ? appState.KeyTable[m.row].code : m.code ? m.code : kNoKeyCode;
    if (m.function >= listEnd()) {
      if (code == kNoKeyCode) continue;  // past the list's end it has no key already
      for (int g = listEnd(); g < m.function; ++g) appState.FunctionKeyCodes[g] = kNoKeyCode;
    }
    if (std::find(moved.begin(), moved.end(), m.function) == moved.end()) moved.push_back(m.function);
    landing[m.function] = m.row;
    appState.FunctionKeyCodes[m.function] = code;
  }
  if (std::string why = ruleBroken(moved, before); !why.empty()) {
    std::copy(std::begin(before), std::end(before), appState.FunctionKeyCodes);
    return why;
  }
  // The rows: each moved function leaves the row that showed it, then shows
  // on the row it moved to.
  for (int f : moved) {
    int from = rowOfFunction(f);
    if (from < 0) continue;
    appState.KeyTable[from].function = -1;
    appState.KeyTable[from].description = nullptr;
    appState.KeyTable[from].free = 1;
  }
  for (int f : moved) {
    if (landing[f] < 0 || appState.FunctionKeyCodes[f] != appState.KeyTable[landing[f]].code) continue;
    KeyBinding& to = appState.KeyTable[landing[f]];
    to.function = static_cast<int16_t>(f);
    to.description = EditorFunctionNames[f];
    to.free = 0;
  }
  return "";
}

std::string putBackDefault(int k) {
  KeyBinding& row = appState.KeyTable[k];
  if (isPlaceholder(row)) return kNotAvailable;
  if (!row.free) {
    const int f = row.function;
    const char* name = EditorFunctionNames[f];
    const int home = keyRowOfCode(defaultKeyCode(f));
    if (home == k) return format("%s is on its default key, %s", name, row.name);
    if (!appState.KeyTable[home].free)
      return format("%s's default key, %s, is in use", name, appState.KeyTable[home].name);
    rememberBindings();
    moveFunction(k, home);
    return "";
  }
  const int g = defaultFunctionOfCode(row.code);
  if (g < 0) return format("%s is no function's default key", row.name);
  // A short MO.KEY ends the list before g: g has no place to keep a key.
  if (g >= listEnd()) return format("%s, the default of %s, is past the end of the bindings read", EditorFunctionNames[g], row.name);
  const int from = rowOfFunction(g);
  if (from >= 0 && isPlaceholder(appState.KeyTable[from]))
    return format("%s is on %s, which is not available for use", EditorFunctionNames[g], appState.KeyTable[from].name);
  rememberBindings();
  if (from >= 0) {
    moveFunction(from, k);
  } else {
    // g's key has no row (or another function shows on it): g takes row k.
    appState.FunctionKeyCodes[g] = row.code;
    row.function = static_cast<int16_t>(g);
    row.description = EditorFunctionNames[g];
    row.free = 0;
  }
  return "";
}

namespace {

// Every row free but the placeholders, then set up for FunctionKeyCodes.
void rowsAfresh() {
  for (KeyBinding& row : appState.KeyTable) {
    row.free = isPlaceholder(row) ? 0 : 1;
    row.function = -1;
  }
  setUpRows();
}

}  // namespace

void bindingsMergedFromDisk() {
  rowsAfresh();
  appState.keyEditor.history.clear();
}

bool putAllDefaults() {
  BindingState before = currentBindings();
  setDefaultKeyBindings();
  rowsAfresh();
  if (sameBindings(before, currentBindings())) {
    restoreBindings(before);
    return false;
  }
  rememberBindings(before);
  return true;
}
