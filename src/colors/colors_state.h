// The colour configuration's state, all of it, in one record whose default
// value is the state at program load, so that a reset is an assignment and
// no field can be left out of it. Only colors/ reads and writes it; the rest
// of the program goes through colors/'s functions (colorSettings ...).
#pragma once

#include <string>

#include "colors/color_settings.h"
#include "colors/settings_file.h"

struct ColorsState {
  ColorSettingsRecord ColorSettings;  // the settings of MO.CFG: the start values
  std::string ColorSettingsPath;      // where MO.CFG was read or saved: nowhere yet
  SettingsFileRead settingsRead;      // MO.CFG as last read or saved: nothing read yet

  bool operator==(const ColorsState&) const = default;
};

// The one record of the process.
extern ColorsState colorsState;

// Puts the record back to its value at program load.
void resetColorsState();
