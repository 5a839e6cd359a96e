// The configuration program core's state, all of it, in one record whose
// default value is the state at program load, so that a reset is an
// assignment and no field can be left out of it. The rest of the program
// knows each field by its own name too (`KeyTable`, `FunctionKeyCodes`:
// key_catalogue.h; `TaggedKey`: key_editor.h; `keyEditor`: key_moves.h;
// `StartNotice`: start.h), a reference declared there.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "app/key_moves.h"

struct AppState {
  // The keys and what each shows: as at load.
  std::array<KeyBinding, kKeyTableRows> KeyTable = kKeyTableAtLoad;
  // The key of each editor function: none, an empty list.
  KeyCode FunctionKeyCodes[kEditorFunctions]{};
  // The KeyTable row the editor has tagged: none.
  int16_t TaggedKey = -1;
  // The editor's undo history and find text: empty.
  KeyEditorState keyEditor;
  // MO.KEY as last read or saved: nothing read yet.
  KeyFileRead keysRead;
  // What the menu tells of once (a file put back at the start): nothing.
  std::string StartNotice;
};

// The one record of the process.
extern AppState appState;

// Puts the record back to its value at program load.
void resetAppState();
