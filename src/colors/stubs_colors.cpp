// Placeholder until the colour screen is built.
#include "colors/color_screen.h"

void runColorScreen() {}
