#include "colors/settings_file.h"

#include <cstdint>
#include <vector>

#include "colors/colors_state.h"
#include "colors/settings_merge.h"
#include "common/config_file.h"
#include "common/error_box.h"
#include "common/merging_save.h"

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

namespace {

SettingsLines currentLines() {
  SettingsLines lines;
  for (int i = 0; i < kSettingsLines; ++i) lines[i] = lineValue(SettingsFileLines[i]);
  return lines;
}

void storeLines(const SettingsLines& lines) {
  for (int i = 0; i < kSettingsLines; ++i) storeLine(SettingsFileLines[i], lines[i]);
}

// Reads the 32 lines of the open MO.CFG `f` into ColorSettings.
void readLinesFrom(dos::File* f) {
  dos::File* saved = configFileSlot();
  setConfigFileSlot(f);
  char text[80];
  for (const SettingsLine& line : SettingsFileLines) {
    readConfigLine(text);  // empty once the file is exhausted
    storeLine(line, parseConfigNumber(text));
  }
  setConfigFileSlot(saved);
}

// The lines of the MO.CFG at `path` into `lines`. False, with nothing read,
// where no regular file there can be read.
bool readLines(const std::string& path, SettingsLines& lines) {
  dos::File* f = dos::open(path.c_str(), "r");
  if (!f) return false;
  ColorSettingsRecord kept = colorsState.ColorSettings;
  readLinesFrom(f);
  dos::close(f);
  lines = currentLines();
  colorsState.ColorSettings = kept;
  return true;
}

// Writes the 32 fields to `path`. The new file is put in place only when
// it could be opened and all of it was written; otherwise the old file
// stays.
dos::SaveResult writeLines(const std::string& path) {
  ConfigFileSave save(path);
  for (const SettingsLine& line : SettingsFileLines) save.number(lineValue(line));
  return save.finish();
}

// The save of MO.CFG: ColorSettings, merged with another program's save.
class ColorSettingsSave final : public MergingSaveOf<SettingsLines> {
 public:
  ColorSettingsSave() : MergingSaveOf("MO.CFG", colorsState.settingsRead) {}

 private:
  // Names match without regard to case, so this search finds "mo.cfg" too.
  std::string target() override {
    const std::string& known = colorsState.ColorSettingsPath;
    return known.empty() ? saveTargetPath("MO.CFG") : known;
  }
  bool readValues(const std::string& path, SettingsLines& lines) override { return readLines(path, lines); }
  SettingsLines current() override { return currentLines(); }
  // This run's changes since the last read, made on `theirs` in
  // ColorSettings, the answers where both changed a line.
  Merged merge(const SettingsLines& theirs, std::vector<int>& kept, dos::SaveLock& lock) override {
    const SettingsLines mine = currentLines();
    SettingsMerge m = mergeSettingsLines(colorsState.settingsRead.values, mine, theirs);
    std::vector<Clash> clashes;
    for (int line : m.conflicts) {
      std::string q = settingsLineLabel(line) + ": (Y)ours " + std::to_string(mine[line - 1]) + " or (T)heirs " +
                      std::to_string(theirs[line - 1]) + "?";
      clashes.push_back(
          {fitInBox({" MO.CFG changed elsewhere too. " + q, " Changed elsewhere too: " + q, " Both changed " + q}, {}),
           {settingsLineLabel(line)}});
    }
    Merged merged = askAbout(clashes, lock, [&](std::size_t i, bool keepTheirs) {
      if (!keepTheirs) return;
      int line = m.conflicts[i];
      m.merged[line - 1] = theirs[line - 1];
      m.fromTheirs.push_back(line);
    });
    if (merged == Merged::Cancelled) return merged;
    storeLines(m.merged);
    kept.insert(kept.end(), m.fromTheirs.begin(), m.fromTheirs.end());
    return merged;
  }
  // Every later save of the run writes where this one did.
  dos::SaveResult write(const std::string& path) override {
    dos::SaveResult result = writeLines(path);
    if (result.saved()) colorsState.ColorSettingsPath = path;
    return result;
  }
  std::vector<std::string> keptNames(const std::vector<int>& kept) override { return settingsLineLabels(kept); }
};

}  // namespace

// Names match without regard to case, so this search finds "MO.CFG" too.
void loadColorSettings() { loadColorSettingsFrom(findOnSearchPath("mo.cfg")); }

void loadColorSettingsFrom(const std::string& found) {
  bool wasRead = false;
  const ReadStamp read = loadConfigFile(
      "mo.cfg", found, "MO.CFG",
      [&](dos::File* f) {
        wasRead = true;
        readLinesFrom(f);
      },
      [] {});
  colorsState.ColorSettingsPath = wasRead ? read.path : "";
  colorsState.settingsRead = {read, currentLines()};
}

SaveOutcome saveColorSettings() { return ColorSettingsSave().run(); }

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

void setSettingsLineValue(int line, int16_t value) {
  if (line < 1 || line > kSettingsLines) return;
  storeLine(SettingsFileLines[line - 1], value);
}
