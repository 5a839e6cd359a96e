#include "colors/settings_file.h"

#include <cstdint>

#include "colors/colors_state.h"
#include "common/config_file.h"
#include "common/error_box.h"
#include "platform/pc/pc.h"

namespace {

using R = ColorSettingsRecord;


// Where one line of the file lives in the record, and its name.
struct SettingsLine {
  const char* name;  // the field's name, "editorLongs[n]" for a cell of editorLongs
  ColorField word;   // a 16-bit field, or null for a cell of editorLongs
  int longCell;      // the editorLongs cell when word is null
};

// The lines of MO.CFG in file order: the one account of the file's layout,
// which reading, writing and the listings walk.
constexpr SettingsLine SettingsFileLines[kSettingsLines] = {
    {"swapOnRun", &R::swapOnRun, 0},
    {"editorWord", &R::editorWord, 0},
    {"editorLongs[0]", nullptr, 0},
    {"editorLongs[1]", nullptr, 1},
    {"editorLongs[2]", nullptr, 2},
    {"editorLongs[3]", nullptr, 3},
    {"editorLongs[4]", nullptr, 4},
    {"editorLongs[5]", nullptr, 5},
    {"statusBarFg", &R::statusBarFg, 0},
    {"statusBarBg", &R::statusBarBg, 0},
    {"statusBarHighlight", &R::statusBarHighlight, 0},
    {"activeBorderFg", &R::activeBorderFg, 0},
    {"activeBorderBg", &R::activeBorderBg, 0},
    {"inactiveBorderFg", &R::inactiveBorderFg, 0},
    {"inactiveBorderBg", &R::inactiveBorderBg, 0},
    {"normalTextFg", &R::normalTextFg, 0},
    {"activeLineFg", &R::activeLineFg, 0},
    {"blockFg", &R::blockFg, 0},
    {"blockBg", &R::blockBg, 0},
    {"endOfFileFg", &R::endOfFileFg, 0},
    {"popupBorderFg", &R::popupBorderFg, 0},
    {"popupBg", &R::popupBg, 0},
    {"popupBoxFg", &R::popupBoxFg, 0},
    {"popupBoxBg", &R::popupBoxBg, 0},
    {"popupHighlightFg", &R::popupHighlightFg, 0},
    {"highlightBarFg", &R::highlightBarFg, 0},
    {"highlightBarBg", &R::highlightBarBg, 0},
    {"boxBorderFg", &R::boxBorderFg, 0},
    {"helpFg", &R::helpFg, 0},
    {"helpBg", &R::helpBg, 0},
    {"activeLineBg", &R::activeLineBg, 0},
    {"finalWord", &R::finalWord, 0},
};

// Stores a 16-bit value read from the file; a long cell gets it sign-extended.
void storeLine(const SettingsLine& line, int16_t value) {
  if (line.word)
    colorsState.ColorSettings.*line.word = value;
  else
    colorsState.ColorSettings.editorLongs[line.longCell] = value;
}

// The value a line is written with: a long cell's low 16 bits, read signed.
int16_t lineValue(const SettingsLine& line) {
  if (line.word) return colorsState.ColorSettings.*line.word;
  uint32_t cell = static_cast<uint32_t>(colorsState.ColorSettings.editorLongs[line.longCell]);
  return static_cast<int16_t>(static_cast<uint16_t>(cell & 0xFFFF));
}

}  // namespace

void loadColorSettings() {
  colorsState.ColorSettingsPath = findOnSearchPath("mo.cfg");
  if (colorsState.ColorSettingsPath.empty()) return;
  openConfigFile(colorsState.ColorSettingsPath.c_str(), "r");
  char text[80];
  for (const SettingsLine& line : SettingsFileLines) {
    readConfigLine(text);  // empty once the file is exhausted
    storeLine(line, parseConfigNumber(text));
  }
  closeConfigFile();
}

int saveColorSettings() {
  if (colorsState.ColorSettingsPath.empty()) {
    // Names match without regard to case, so this search finds "mo.cfg" too.
    colorsState.ColorSettingsPath = saveTargetPath("MO.CFG");
  }
  openConfigFile(colorsState.ColorSettingsPath.c_str(), "w");
  for (const SettingsLine& line : SettingsFileLines) writeConfigInt(lineValue(line));
  // The close puts the new file in place only when it could be opened and
  // every line was written; otherwise the old file stays and the user is
  // told, with no beep.
  if (dos::SaveResult result = closeConfigFile(); !result.saved()) {
    reportSaveFailure(colorsState.ColorSettingsPath.c_str(), result);
    return -1;
  }
  pc::beep();
  return 0;
}

const char* settingsLineName(int line) {
  if (line < 1 || line > kSettingsLines) return nullptr;
  return SettingsFileLines[line - 1].name;
}

ColorField settingsLineField(int line) {
  if (line < 1 || line > kSettingsLines) return nullptr;
  return SettingsFileLines[line - 1].word;
}

int16_t settingsLineValue(int line) {
  if (line < 1 || line > kSettingsLines) return 0;
  return lineValue(SettingsFileLines[line - 1]);
}
