// Includes below its own layer: allowed.
#include "colors/color_settings.h"
#include "platform/pc/pc.h"
