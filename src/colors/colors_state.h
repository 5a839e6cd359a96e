// The colour configuration's state, all of it, and its reset:
// `ColorSettings` and `ColorSettingsPath` (color_settings.h), the settings
// of MO.CFG and the path they were read from or are saved to.
#pragma once

// Puts it back to its values at program load.
void resetColorsState();
