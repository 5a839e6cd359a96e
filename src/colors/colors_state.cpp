/*
 * Owns the colour state; a reset assigns in place, so both references stay bound.
 */
#include "colors/colors_state.h"

#include "colors/settings_file.h"

ColorsState colorsState;

ColorSettingsRecord& ColorSettings = colorsState.ColorSettings;
std::string& ColorSettingsPath = colorsState.ColorSettingsPath;

void resetColorsState() { colorsState = ColorsState{}; }
