// MO.KEY: reading it into FunctionKeyCodes (or setting the defaults) and
// writing it back with the name of each key.
#pragma once

// Reads MO.KEY found along the search path, or sets the default bindings;
// re-keys hot-key slots 0..2 from the file's functions 52, 57 and 69.
void loadKeyBindings();
// Writes FunctionKeyCodes to MO.KEY and beeps; on a failed write the old file
// stays and an error box says why. 0, or -1 when the save failed.
int saveKeyBindings();
