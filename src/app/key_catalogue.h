// The key catalogue: the keys that the MOREL editor can bind, in the order of
// the key-binding grid; the editor's bindable functions; the key bound to each
// function; and the built-in default bindings.
#pragma once

#include <array>
#include <cstdint>

#include "ui/key_codes.h"
#include "ui/keyboard.h"

// ---------------------------------------------------------------------------
// The key table
// ---------------------------------------------------------------------------

// One key of the table, as the key-binding grid shows it.
struct KeyBinding {
  const char* name;                   // display name, at most 9 characters;
                                      //   ".." for a placeholder row
  int16_t code;                       // KeyCode of the key; 0 for most
                                      //   placeholder rows
  int16_t free;                       // 1: usable and bound to no function;
                                      //   0: bound, or a placeholder
  const char* description = nullptr;  // bound function's name, or "Key not
                                      //   available for use"; set by the editor
  int16_t function = -1;              // EditorFunction bound to the key, or -1

  bool operator==(const KeyBinding&) const = default;
};

// Rows of the table: six grid columns of 20.
inline constexpr int kKeyTableRows = 120;

// The KeyTable, every bindable key, row r + 20 * c shown in grid row r,
// column c, is the configuration program's state record's, with
// FunctionKeyCodes (app_state.h).
// The table at program load: each key free but the placeholders, no
// function bound.
extern const std::array<KeyBinding, kKeyTableRows> kKeyTableAtLoad;

// ---------------------------------------------------------------------------
// Editor functions and their keys
// ---------------------------------------------------------------------------

// Index into EditorFunctionNames: 0..71 the editor's bindable functions, 72
// "*Not in use*", the place of the end marker.
using EditorFunction = int16_t;

inline constexpr int kBindableFunctions = 72;
inline constexpr int kEditorFunctions = 73;

extern const char* const EditorFunctionNames[kEditorFunctions];

// FunctionKeyCodes (app_state.h) holds the key of each function; the first
// 0 ends the list (at index 72 at the latest).

// Functions 0..71 get their default keys; entry 72 becomes 0. Nothing else
// changes.
void setDefaultKeyBindings();

// The default key of bindable function f (0..71).
KeyCode defaultKeyCode(int f);
// The bindable function whose default key is `code`, or -1.
int defaultFunctionOfCode(KeyCode code);

// The first KeyTable row whose code is `code`, or -1 when no row has it.
int keyRowOfCode(KeyCode code);

// The first function in the list (up to its first 0) bound to `code`, or -1.
int functionOfCode(KeyCode code);
