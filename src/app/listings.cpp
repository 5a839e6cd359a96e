#include "app/listings.h"

#include <cerrno>
#include <string>

#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "colors/color_settings.h"
#include "colors/settings_file.h"

namespace {

// The 32 lines of MO.CFG, named after the fields they hold.
constexpr const char* SettingsLineNames[] = {
    "swapOnRun",        "editorWord",       "editorLongs[0]",   "editorLongs[1]",
    "editorLongs[2]",   "editorLongs[3]",   "editorLongs[4]",   "editorLongs[5]",
    "statusBarFg",      "statusBarBg",      "statusBarHighlight", "activeBorderFg",
    "activeBorderBg",   "inactiveBorderFg", "inactiveBorderBg", "normalTextFg",
    "activeLineFg",     "blockFg",          "blockBg",          "endOfFileFg",
    "popupBorderFg",    "popupBg",          "popupBoxFg",       "popupBoxBg",
    "popupHighlightFg", "highlightBarFg",   "highlightBarBg",   "boxBorderFg",
    "helpFg",           "helpBg",           "activeLineBg",     "finalWord",
};
static_assert(std::size(SettingsLineNames) == 32);

}  // namespace

int listKeyBindings(std::FILE* out) {
  loadKeyBindings();
  bool listed = true;  // still within the list, before its first 0
  for (int f = 0; f < kBindableFunctions; ++f) {
    KeyCode code = FunctionKeyCodes[f];
    if (code == 0) listed = false;
    int row = listed ? keyRowOfCode(code) : -1;
    if (std::fprintf(out, "%d\t%s\t%s\n", f, EditorFunctionNames[f], row >= 0 ? KeyTable[row].name : "N/A") < 0)
      return errno;
  }
  return 0;
}

int listColorSettings(std::FILE* out) {
  // The values in force at start-up, as the colour screen begins with them.
  ColorSettings.helpFg = 15;
  ColorSettings.helpBg = 4;
  loadColorSettings();
  for (int line = 1; line <= 32; ++line)
    if (std::fprintf(out, "%d\t%s\t%d\n", line, SettingsLineNames[line - 1], settingsLineValue(line)) < 0)
      return errno;
  return 0;
}
