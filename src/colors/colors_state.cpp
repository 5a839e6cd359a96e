#include "colors/colors_state.h"

#include "colors/color_settings.h"

void resetColorsState() { resetColorSettings(); }
