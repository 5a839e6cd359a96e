#include "colors/settings_file.h"

#include <cstdint>

#include "common/config_file.h"
#include "common/error_box.h"
#include "platform/pc/pc.h"

namespace {

using R = ColorSettingsRecord;

constexpr int kSettingsLines = 32;
constexpr int kFileSlot = 0;

// Where one line of the file lives in the record.
struct SettingsLine {
  ColorField word;  // a 16-bit field, or null for a cell of editorLongs
  int longCell;     // the editorLongs cell when word is null
};

// The lines of MO.CFG in file order.
constexpr SettingsLine SettingsFileLines[kSettingsLines] = {
    {&R::swapOnRun, 0},        {&R::editorWord, 0},
    {nullptr, 0},              {nullptr, 1},
    {nullptr, 2},              {nullptr, 3},
    {nullptr, 4},              {nullptr, 5},
    {&R::statusBarFg, 0},      {&R::statusBarBg, 0},
    {&R::statusBarHighlight, 0}, {&R::activeBorderFg, 0},
    {&R::activeBorderBg, 0},   {&R::inactiveBorderFg, 0},
    {&R::inactiveBorderBg, 0}, {&R::normalTextFg, 0},
    {&R::activeLineFg, 0},     {&R::blockFg, 0},
    {&R::blockBg, 0},          {&R::endOfFileFg, 0},
    {&R::popupBorderFg, 0},    {&R::popupBg, 0},
    {&R::popupBoxFg, 0},       {&R::popupBoxBg, 0},
    {&R::popupHighlightFg, 0}, {&R::highlightBarFg, 0},
    {&R::highlightBarBg, 0},   {&R::boxBorderFg, 0},
    {&R::helpFg, 0},           {&R::helpBg, 0},
    {&R::activeLineBg, 0},     {&R::finalWord, 0},
};

// Stores a 16-bit value read from the file; a long cell gets it sign-extended.
void storeLine(const SettingsLine& line, int16_t value) {
  if (line.word)
    ColorSettings.*line.word = value;
  else
    ColorSettings.editorLongs[line.longCell] = value;
}

// The value a line is written with: a long cell's low 16 bits, read signed.
int16_t lineValue(const SettingsLine& line) {
  if (line.word) return ColorSettings.*line.word;
  uint32_t cell = static_cast<uint32_t>(ColorSettings.editorLongs[line.longCell]);
  return static_cast<int16_t>(static_cast<uint16_t>(cell & 0xFFFF));
}

}  // namespace

void loadColorSettings() {
  ColorSettingsPath = findOnSearchPath("mo.cfg");
  if (ColorSettingsPath.empty()) return;
  openConfigFile(ColorSettingsPath.c_str(), "r", kFileSlot);
  char text[80];
  for (const SettingsLine& line : SettingsFileLines) {
    readConfigLine(text, kFileSlot);  // empty once the file is exhausted
    storeLine(line, parseConfigNumber(text));
  }
  closeConfigFile(kFileSlot);
}

int saveColorSettings() {
  if (ColorSettingsPath.empty()) {
    // Names match without regard to case, so this search finds "mo.cfg" too.
    ColorSettingsPath = saveTargetPath("MO.CFG");
  }
  openConfigFile(ColorSettingsPath.c_str(), "w", kFileSlot);
  for (const SettingsLine& line : SettingsFileLines) writeConfigInt(lineValue(line), kFileSlot);
  // The close puts the new file in place only when it could be opened and
  // every line was written; otherwise the old file stays and the user is
  // told, with no beep.
  if (closeConfigFile(kFileSlot) != 0) {
    reportSaveFailure(ColorSettingsPath.c_str(), configWriteError);
    return -1;
  }
  pc::beep();
  return 0;
}

ColorField settingsLineField(int line) {
  if (line < 1 || line > kSettingsLines) return nullptr;
  return SettingsFileLines[line - 1].word;
}

int16_t settingsLineValue(int line) {
  if (line < 1 || line > kSettingsLines) return 0;
  return lineValue(SettingsFileLines[line - 1]);
}
