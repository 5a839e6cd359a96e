// Reading and writing MO.CFG: 32 signed decimal numbers, one a line, in the
// field order of ColorSettingsRecord.
#pragma once

#include <string>

#include "colors/color_settings.h"

// The path under which MO.CFG was found or first saved (the colour
// configuration's state record's ColorSettingsPath, colors_state.h) is
// empty until then; once set, every save of the run writes to it.

// Finds "mo.cfg" (any case) in the current directory or along PATH and reads
// its 32 lines into ColorSettings, remembering its path. Missing lines load
// as 0, lines beyond the 32nd are not read. Without a file nothing changes
// and the remembered path is emptied.
void loadColorSettings();

// Writes the 32 fields to the remembered path (else to the MO.CFG found in
// the current directory or along PATH, else to a new MO.CFG in the current
// directory) and beeps. A failed write leaves the old file as it was, gives
// no beep and shows an error box naming the file and the reason. 0, or -1
// when the save failed.
int saveColorSettings();

// Lines of MO.CFG.
inline constexpr int kSettingsLines = 32;

// The name of the field that line `line` (1..32) of MO.CFG holds, as the
// record names it ("editorLongs[0]" for a cell of editorLongs); nullptr for
// any other line number.
const char* settingsLineName(int line);

// The 16-bit field that line `line` (1..32) of MO.CFG holds; nullptr for
// the editorLongs cells and any other line number.
ColorField settingsLineField(int line);

// The value line `line` (1..32) of MO.CFG is written with; 0 for any other
// line number.
int16_t settingsLineValue(int line);
