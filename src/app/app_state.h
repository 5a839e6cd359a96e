// The configuration program core's state, all of it, in one record whose
// default value is the state at program load, so that a reset is an
// assignment and no field can be left out of it. Only app/ reads and writes
// it; the rest of the program goes through app/'s functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "app/key_moves.h"

struct AppState {
  // The keys and what each shows (key_catalogue.h): as at load.
  std::array<KeyBinding, kKeyTableRows> KeyTable = kKeyTableAtLoad;
  // The key of each editor function (key_catalogue.h): none, an empty list.
  KeyCode FunctionKeyCodes[kEditorFunctions]{};
  // The KeyTable row the editor has tagged, -1 when none (key_editor.h).
  int16_t TaggedKey = -1;
  // The editor's undo history and find text (key_moves.h): empty.
  KeyEditorState keyEditor;
  // MO.KEY as last read or saved (key_bindings.h): nothing read yet.
  KeyFileRead keysRead;
  // What the menu tells of once (start.h's setStartNotice): nothing.
  std::string startNotice;

  bool operator==(const AppState&) const = default;
};

// The one record of the process.
extern AppState appState;

// Puts the record back to its value at program load.
void resetAppState();
