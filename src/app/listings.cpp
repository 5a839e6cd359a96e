#include "app/listings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "app/key_moves.h"
#include "colors/color_screen.h"
#include "colors/color_settings.h"
#include "common/error_box.h"
#include "colors/settings_file.h"
#include "common/config_file.h"
#include "platform/dos/file_lock.h"

int listKeyBindings(std::FILE* out, bool changedOnly) {
  loadKeyBindings();
  for (int f = 0; f < kBindableFunctions; ++f) {
    const std::string key = listedKey(appState.FunctionKeyCodes, f);
    if (changedOnly) {
      int home = keyRowOfCode(defaultKeyCode(f));
      if (key == (home >= 0 ? appState.KeyTable[home].name : "N/A")) continue;
    }
    if (std::fprintf(out, "%d\t%s\t%s\n", f, EditorFunctionNames[f], key.c_str()) < 0) return errno;
  }
  return 0;
}

int listColorSettings(std::FILE* out, bool changedOnly) {
  // The values in force at start-up, as the colour screen begins with them.
  useStartupHelpColors();
  int16_t startup[kSettingsLines];
  for (int line = 1; line <= kSettingsLines; ++line) startup[line - 1] = settingsLineValue(line);
  loadColorSettings();
  for (int line = 1; line <= kSettingsLines; ++line) {
    if (changedOnly && settingsLineValue(line) == startup[line - 1]) continue;
    if (std::fprintf(out, "%d\t%s\t%s\n", line, settingsLineName(line),
                     listedValue(line, settingsLineValue(line)).c_str()) < 0)
      return errno;
  }
  return 0;
}

namespace {

// ---------------------------------------------------------------------------
// Changes from the command line: parse, plan, apply, print, save
// ---------------------------------------------------------------------------

// What the files held before the change, for the lines printed.
struct SettingsRead {
  KeyCode codes[kEditorFunctions];
  int16_t values[kSettingsLines];
};

// Where MO.KEY and MO.CFG are (empty: not found), in one walk along the
// current directory and PATH: what the change locks, reads and saves.
struct SettingsFound {
  std::string keys, colors;
};

SettingsFound findSettings() {
  const std::vector<std::string> found = findInDirectories(searchPathDirs(), {"MO.KEY", "mo.cfg"});
  return {found[0], found[1]};
}

// Reads MO.KEY and MO.CFG from where they were found (the colours over the
// values in force at start-up, as the colour screen begins with them).
SettingsRead readSettings(const SettingsFound& found) {
  SettingsRead read;
  loadKeyBindingsFrom(found.keys);
  std::copy(std::begin(appState.FunctionKeyCodes), std::end(appState.FunctionKeyCodes), read.codes);
  useStartupHelpColors();
  loadColorSettingsFrom(found.colors);
  for (int line = 1; line <= kSettingsLines; ++line) read.values[line - 1] = settingsLineValue(line);
  return read;
}

// Checks the change as a whole and makes its moves: each colour within what
// the colour screen steps it through, then the moves by the editor's rule.
// 0, or the exit status with `error` set when it breaks one (2 for a value
// out of range, 1 for the rule); nothing is changed then.
int planChanges(const ParsedChanges& parsed, const SettingsRead& read, std::string& error) {
  // A colour within what the colour screen steps it through, one given as
  // "=N", or the value the file holds already.
  for (const ColorChange& c : parsed.colors)
    if (c.item && !c.raw && (c.value < 0 || c.value > c.item->maximum) && c.value != read.values[c.line - 1]) {
      error = std::string(settingsLineName(c.line)) + " takes 0 to " + std::to_string(c.item->maximum) + ", not " +
              std::to_string(c.value) + " (=" + std::to_string(c.value) + " sets it as it stands)";
      return 2;
    }
  error = moveFunctions(parsed.moves);
  return error.empty() ? 0 : 1;
}

// Makes the settings' changes on what was read.
void applyColors(const ParsedChanges& parsed) {
  for (const ColorChange& c : parsed.colors) setSettingsLineValue(c.line, static_cast<int16_t>(c.value));
}

// True when the moves made leave some function on another key than `read`
// had it on, so that MO.KEY is to be saved.
bool keysChanged(const SettingsRead& read) {
  for (int f = 0; f < kBindableFunctions; ++f)
    if (listedKey(read.codes, f) != listedKey(appState.FunctionKeyCodes, f)) return true;
  return false;
}

// True when the colours set leave some line of MO.CFG on another value than
// `read` had, so that MO.CFG is to be saved.
bool colorsChanged(const SettingsRead& read) {
  for (int line = 1; line <= kSettingsLines; ++line)
    if (settingsLineValue(line) != read.values[line - 1]) return true;
  return false;
}

// The lines that tell each change ("Delete Line: CTRL-Y -> ALT-F4",
// "statusBarBg: 0 -> 7"), each function and colour once, in the order first
// given. A function moved onto the key it is on already is said to be
// ("Delete word is on CTRL-T already"), and when no function moves, that
// MO.KEY stays as it is; a colour set to the value it has, likewise
// ("statusBarBg is 7 already", "MO.CFG not changed").
std::string describeChanges(const ParsedChanges& parsed, const SettingsRead& read) {
  std::string text;
  std::vector<int> told;
  for (const KeyMove& m : parsed.moves) {
    if (std::find(told.begin(), told.end(), m.function) != told.end()) continue;
    told.push_back(m.function);
    const std::string name = EditorFunctionNames[m.function];
    const std::string from = listedKey(read.codes, m.function), to = listedKey(appState.FunctionKeyCodes, m.function);
    if (from != to)
      text += name + ": " + from + " -> " + to + "\n";
    else if (to == "N/A")
      text += name + " has no key already\n";
    else
      text += name + " is on " + to + " already\n";
  }
  if (!parsed.moves.empty() && !keysChanged(read)) text += "MO.KEY not changed\n";
  told.clear();
  for (const ColorChange& c : parsed.colors) {
    if (std::find(told.begin(), told.end(), c.line) != told.end()) continue;
    told.push_back(c.line);
    const std::string name = settingsLineName(c.line);
    const int from = read.values[c.line - 1], to = settingsLineValue(c.line);
    if (from != to)
      text += name + ": " + std::to_string(from) + " -> " + std::to_string(to) + "\n";
    else
      text += name + " is " + std::to_string(to) + " already\n";
  }
  if (!parsed.colors.empty() && !colorsChanged(read)) text += "MO.CFG not changed\n";
  return text;
}

// Writes `text` on `out` and flushes it, before anything is saved: false
// with `error` set when that fails, and then nothing is saved.
bool printChanges(const std::string& text, std::FILE* out, std::string& error) {
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  int err = errno;
  if (std::fflush(out) != 0 && err == 0) err = errno;
  if (!written || std::ferror(out)) {
    error = std::string("write error: ") + std::strerror(err ? err : EIO) + "; nothing saved";
    return false;
  }
  return true;
}

// Puts MO.KEY back as `before` read it, after a save of the same change
// failed on MO.CFG. False when that fails too.
bool putKeysBack(const KeyFileRead& before) {
  std::copy(before.values.begin(), before.values.end(), appState.FunctionKeyCodes);
  if (!before.stamp.exists) return std::remove(appState.keysRead.path.c_str()) == 0;
  return saveKeyBindings().saved();
}

// Saves the files the change touches (MO.KEY when `keys`, MO.CFG when
// `colors`), MO.KEY first, each as the screens save it, into `outcome`:
// where MO.CFG fails, a saved MO.KEY is put back.
void saveChanges(bool keys, bool colors, ChangeOutcome& outcome) {
  using Kind = ChangeOutcome::Kind;
  std::string said;  // what the boxes would have shown: the kept changes
  setMessageSink(collectMessages(said));
  const KeyFileRead before = appState.keysRead;
  SaveOutcome keysSaved, colorsSaved;
  if (keys) keysSaved = saveKeyBindings();
  if (keysSaved.saved() && colors) colorsSaved = saveColorSettings();
  if (keys && keysSaved.saved()) outcome.saved.push_back("MO.KEY");
  if (colors && colorsSaved.saved()) outcome.saved.push_back("MO.CFG");
  if (!keysSaved.saved()) {
    outcome.kind = Kind::NotDone;
    outcome.why = keysSaved.why;
  } else if (!colorsSaved.saved()) {
    outcome.kind = Kind::NotDone;
    outcome.why = colorsSaved.why;
    if (keys) {
      said.clear();
      if (putKeysBack(before)) {
        outcome.why += "\nMO.KEY put back as it was";
        outcome.saved.clear();
      } else {
        outcome.why += "\n" + said + "\nMO.KEY could not be put back: it holds the new bindings";
        outcome.kind = Kind::PartlySaved;
      }
    }
  } else {
    outcome.fromTheirs = said;
  }
  setMessageSink({});
}

// The paths the change's files are saved to, as the saves find them.
std::vector<std::string> savePaths(const SettingsFound& found) {
  return {found.keys.empty() ? saveTargetHere("MO.KEY") : found.keys,
          found.colors.empty() ? saveTargetHere("MO.CFG") : found.colors};
}

}  // namespace

ChangeOutcome changeSettings(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                             std::FILE* out) {
  using Kind = ChangeOutcome::Kind;
  ChangeOutcome outcome;
  ParsedChanges parsed;
  if (!parseChanges(binds, colors, parsed, outcome.why)) {
    outcome.kind = Kind::NotAsWritten;
    return outcome;
  }
  // Found once, then read, changed and written from there under the files'
  // lock: two runs never interleave, and a screen's save waits for this one.
  const SettingsFound found = findSettings();
  dos::SaveLock lock(savePaths(found));
  if (!lock.held()) {
    outcome.kind = Kind::NotDone;
    outcome.why = "MO.KEY and MO.CFG not changed: " + lock.why();
    return outcome;
  }
  outcome.notices = lock.notice();
  const SettingsRead read = readSettings(found);
  if (int refused = planChanges(parsed, read, outcome.why)) {
    outcome.kind = refused == 2 ? Kind::NotAsWritten : Kind::NotDone;
    return outcome;
  }
  applyColors(parsed);
  if (!printChanges(describeChanges(parsed, read), out, outcome.why)) {
    outcome.kind = Kind::NotDone;
    return outcome;
  }
  saveChanges(keysChanged(read), colorsChanged(read), outcome);
  return outcome;
}
