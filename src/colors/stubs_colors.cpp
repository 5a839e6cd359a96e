// Placeholder until the colour screen is built.
#include "colors/color_screen.h"
#include "colors/color_settings.h"

ColorSettingsRecord ColorSettings;
std::string ColorSettingsPath;
void runColorScreen() {}
void loadColorSettings() {}
int saveColorSettings() { return 0; }
void applyColorScheme(int) {}
void resetColorSettings() { ColorSettings = ColorSettingsRecord{}; }
