// Reading and writing MO.CFG: 32 signed decimal numbers, one a line, in the
// field order of ColorSettingsRecord.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "colors/color_settings.h"
#include "common/merging_save.h"

// The path under which MO.CFG was found or first saved (the colour
// configuration's state record's ColorSettingsPath, colors_state.h) is
// empty until then; once set, every save of the run writes to it.

// Lines of MO.CFG.
inline constexpr int kSettingsLines = 32;

// MO.CFG as this run last read or saved it, with each line's value. The
// colour configuration's state record holds it (colors_state.h).
using SettingsFileRead = FileRead<std::array<int16_t, kSettingsLines>>;

// Finds "mo.cfg" (any case) in the current directory or along PATH and reads
// its 32 lines into ColorSettings, remembering its path. Missing lines load
// as 0, lines beyond the 32nd are not read. Without a file nothing changes
// and the remembered path is emptied. Remembers what it read (the values in
// force, without a file).
void loadColorSettings();
// The same from `found`, where a search as findOnSearchPath's found MO.CFG
// (empty: none), so that a caller that locked the file first searches once.
void loadColorSettingsFrom(const std::string& found);

// Writes the 32 fields to the remembered path (else to the MO.CFG found in
// the current directory or along PATH, else to a new MO.CFG in the current
// directory) and beeps. A failed write leaves the old file as it was, gives
// no beep and shows an error box naming the file and the reason. How it came
// out, as saveKeyBindings.
//
// The save holds MO.CFG's lock (file_lock.h) and first looks at the file
// again. Where another program saved it since this run read it, this run's
// changes (the lines that differ from what it read) are made on what the file
// holds now, that is saved, and a box tells whose changes were kept; where
// both changed one line, a box asks which to keep, and ESC there saves
// nothing. ColorSettings then holds what was saved.
SaveOutcome saveColorSettings();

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

// Gives line `line` (1..32) of MO.CFG the value `value`, as reading it from
// the file would (an editorLongs cell sign-extended); other line numbers
// change nothing.
void setSettingsLineValue(int line, int16_t value);
