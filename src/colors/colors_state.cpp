/*
 * Defines the shared colour state; a reset assigns in place, so references stay valid.
 */
#include "colors/colors_state.h"

ColorsState colorsState;

void resetColorsState() { colorsState = ColorsState{}; }
