// The bindings as the key-binding editor changes them, apart from the screen:
// the rows' functions, moving a function from key to key, putting keys back
// to their defaults, and the history that undo and redo walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/key_catalogue.h"
#include "common/undo_history.h"

// FunctionKeyCodes and what each KeyTable row shows, as one value.
struct BindingState {
  struct Row {
    int16_t free;
    const char* description;
    int16_t function;
    bool operator==(const Row&) const = default;
  };
  KeyCode codes[kEditorFunctions];
  Row rows[kKeyTableRows];
  bool operator==(const BindingState&) const = default;
};

// What the editor keeps beyond the catalogue and the tag.
struct KeyEditorState {
  UndoHistory<BindingState> history;  // the bindings before each change
  std::string findText;               // the text of the find prompt
  // The row above the status row as it was, while the status takes it too
  // (two bytes a cell); empty while the status is one row.
  std::vector<uint8_t> underStatus;

  bool operator==(const KeyEditorState&) const = default;
};

// Gives each row whose code a function uses that function, and every other
// row the description of a key not available.
void setUpRows();

BindingState currentBindings();
void restoreBindings(const BindingState& state);

// Keeps the bindings as they are now for undo, before a change; a new change
// forgets what was undone.
void rememberBindings();
// The same with the bindings as they were before a change just made.
void rememberBindings(const BindingState& before);
// Undo and redo: false when there is nothing to undo (the bindings are as
// loaded) or to redo.
bool undoChange();
bool redoChange();

// The code of a function that has no key: no key sends it, and a hot-key
// slot given it matches nothing; the file names its key N/A.
inline constexpr KeyCode kNoKeyCode = -1;

// The rule every move of a function to a key keeps, as the editor's box and
// the command line say it.
inline constexpr const char* kMoveRule = "ERROR: You can only move an active key to one that is not in use.";

// One function onto one key: what ENTER does with the tagged row, and what
// --bind asks.
struct KeyMove {
  int function;      // 0..71
  int row;           // the KeyTable row of the key; -1 for none
  KeyCode code = 0;  // with no row: the code of a key the grid has no cell
                     //   for (a hand-edited file's); 0 for no key (N/A)
};

// Makes `moves` as one change, in order (a swap is two moves of one change),
// and checks the result against the rule: no key carries two functions, and
// no function goes onto a key not available for use. FunctionKeyCodes and
// the rows change as ENTER changes them; a function past the end of the list
// gets its place, the ones between keeping no key. Returns "" when the change
// is made; otherwise nothing changed and the message is kMoveRule, a line
// feed, and what breaks it (two functions on one key that were both on it
// before the change, as a hand-edited file may have them, break nothing) ("CTRL-T still carries Delete word", "ALT-F4 would
// carry both Delete word and Pull-down menus"). No history.
std::string moveFunctions(const std::vector<KeyMove>& moves);

// Puts row k back to its default: its function onto its default key when
// that key is free, or the default function of free row k back onto it.
// Returns "" after the move, or why neither applies.
std::string putBackDefault(int k);
// Every function on its default key, the rows set up afresh. False when they
// already were.
bool putAllDefaults();

// After the bindings were merged with what another program saved: the rows
// set up afresh for them, and no undo history (it would go back to bindings
// without the other program's changes).
void bindingsMergedFromDisk();
