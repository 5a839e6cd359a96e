// The bindings as the key-binding editor changes them, apart from the screen:
// the rows' functions, moving a function from key to key, putting keys back
// to their defaults, and the history that undo and redo walk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/key_catalogue.h"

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
  std::vector<BindingState> undo;  // the bindings before each change, oldest first
  std::vector<BindingState> redo;  // the bindings each undo left, latest last
  std::string findText;            // the text of the find prompt
};

// In the configuration program's state record (app_state.h).
extern KeyEditorState& keyEditor;

// Gives each row whose code a function uses that function, and every other
// row the description of a key not available.
void setUpRows();

BindingState currentBindings();
void restoreBindings(const BindingState& state);

// Keeps the bindings as they are now for undo, before a change; a new change
// forgets what was undone.
void rememberBindings();
// Undo and redo: false when there is nothing to undo (the bindings are as
// loaded) or to redo.
bool undoChange();
bool redoChange();

// Moves the function of row `from` onto row `to` with the effects of ENTER
// (FunctionKeyCodes, both rows). No checks, no history.
void moveFunction(int from, int to);

// Puts row k back to its default: its function onto its default key when
// that key is free, or the default function of free row k back onto it.
// Returns "" after the move, or why neither applies.
std::string putBackDefault(int k);
// Every function on its default key, the rows set up afresh. False when they
// already were.
bool putAllDefaults();
