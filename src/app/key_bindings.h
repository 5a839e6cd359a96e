// MO.KEY: reading it into FunctionKeyCodes (or setting the defaults) and
// writing it back with the name of each key; what was read, so that a save
// does not lose what another program saved meanwhile.
#pragma once

#include <array>
#include <string>

#include "app/key_catalogue.h"
#include "common/merging_save.h"

// The codes of MO.KEY's functions, as a read or a save leaves them.
using KeyFileCodes = std::array<KeyCode, kEditorFunctions>;

// MO.KEY as this run last read or saved it, with its codes. The
// configuration program's state record holds it (app_state.h).
using KeyFileRead = FileRead<KeyFileCodes>;

// Reads MO.KEY found along the search path, or sets the default bindings;
// re-keys hot-key slots 0..2 from the file's functions 52, 57 and 69.
// Remembers what it read.
void loadKeyBindings();
// The same from `found`, where a search as findOnSearchPath's found MO.KEY
// (empty: none), so that a caller that locked the file first searches once.
void loadKeyBindingsFrom(const std::string& found);

// Writes FunctionKeyCodes to MO.KEY and beeps; on a failed write the old file
// stays and an error box says why. How it came out: saved (and what came
// from another program's save), or why not.
//
// The save holds MO.KEY's lock (file_lock.h) and first looks at the file
// again. Where another program saved it since this run read it, this run's
// changes (what differs from what it read) are made on what the file holds
// now, that is saved, and a box tells whose changes were kept; where both
// changed the same function or want the same key, a box asks which to keep
// for each, and ESC there saves nothing. FunctionKeyCodes then holds what
// was saved.
SaveOutcome saveKeyBindings();
