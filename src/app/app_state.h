// The configuration program core's state, all of it, and its reset:
// - `KeyTable` and `FunctionKeyCodes` (key_catalogue.h): the keys and the
//   current binding of each editor function;
// - `TaggedKey` (key_editor.h): the key the editor has tagged;
// - `keyEditor` (key_moves.h): the editor's undo history and find text;
// - `StartNotice` (start.h): what the menu tells of once.
#pragma once

// Puts all of it back to its values at program load.
void resetAppState();
