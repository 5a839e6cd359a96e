// Placeholders for the screens and pop-ups that are not built yet.
#include "app/key_bindings.h"
#include "app/key_editor.h"
#include "colors/color_screen.h"
#include "colors/color_settings.h"
#include "popups/critical_error.h"
#include "popups/help.h"
#include "popups/shell.h"
#include "popups/system_info.h"

int16_t TaggedKey = -1;
ColorSettingsRecord ColorSettings;
std::string ColorSettingsPath;

void loadKeyBindings() {}
int saveKeyBindings() { return 0; }
void runKeyBindingEditor() {}
void runColorScreen() {}
void loadColorSettings() {}
// 0 means success to the caller: runColorScreen leaves on ALT-X only when it gets 0.
int saveColorSettings() { return 0; }
void applyColorScheme(int) {}
// A fresh record takes its default initialisers, not all zeros: helpFg returns to 15, helpBg to 4
// and editorWord to 1.
void resetColorSettings() { ColorSettings = ColorSettingsRecord{}; }
void installCriticalErrorHandler() {}
void restoreCriticalErrorVector() {}
void loadProgramHelp() {}
void onHelpHotKey() {}
void onShellHotKey() {}
void onSystemInfoHotKey() {}
