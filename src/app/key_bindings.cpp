#include "app/key_bindings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/key_merge.h"
#include "app/key_moves.h"

#include "common/config_file.h"
#include "common/error_box.h"
#include "common/merging_save.h"
#include "app/key_catalogue.h"
#include "platform/dos/files.h"
#include "ui/keyboard.h"

// MO.KEY holds one record of two lines per function, from function 0: the
// KeyCode in decimal, then the name of its key (or "N/A"). There is no header
// and no end record; a record with the code 0, a line that is no number, or
// the end of the file ends the list.

namespace {

// The functions whose keys the program's own hot-key slots 0, 1, 2 answer to:
// "DOS shell", "Display system info." and "Online Help".
constexpr EditorFunction kHotKeyFunctions[] = {52, 57, 69};

// Name of the key of `code` as the file records it.
const char* keyNameOf(KeyCode code) {
  int row = keyRowOfCode(code);
  return row >= 0 ? appState.KeyTable[row].name : "N/A";
}

}  // namespace

namespace {

// Reads the codes of the open MO.KEY `f` into `codes`.
void readCodesFrom(dos::File* f, KeyCode* codes) {
  std::fill(codes, codes + kEditorFunctions, 0);
  dos::File* saved = configFileSlot();
  setConfigFileSlot(f);
  // Records after the 72nd are left unread, so that the end marker always
  // stays within the list.
  char line[80];
  for (int i = 0; i < kBindableFunctions && !dos::eof(f); ++i) {
    readConfigLine(line);
    KeyCode code = parseConfigNumber(line);
    readConfigLine(line);  // the key's name: rewritten from the appState.KeyTable on save
    codes[i] = code;
    if (code == 0) break;
  }
  setConfigFileSlot(saved);
}

// The codes of the MO.KEY at `path` into `codes`. False, with nothing read,
// where no regular file there can be read.
bool readCodes(const std::string& path, KeyCode* codes) {
  dos::File* f = dos::open(path.c_str(), "r");
  if (!f) return false;
  readCodesFrom(f, codes);
  dos::close(f);
  return true;
}

// The codes FunctionKeyCodes holds.
KeyFileCodes currentCodes() {
  KeyFileCodes codes;
  std::copy(appState.FunctionKeyCodes, appState.FunctionKeyCodes + kEditorFunctions, codes.begin());
  return codes;
}

// The name of a key in a question: "ALT-F4", "no key".
std::string keyText(KeyCode code) {
  int row = keyRowOfCode(code);
  return code == kNoKeyCode ? "no key" : row >= 0 ? appState.KeyTable[row].name : "code " + std::to_string(code);
}

// The question for `conflict`, short enough for the box.
std::string question(const KeyConflict& conflict, const KeyList& mine, const KeyList& theirs) {
  if (conflict.functions.size() > 1)
    return fitAllInBox({" MO.KEY changed elsewhere too. Keys of {}: keep (Y)ours or (T)heirs?",
                        " Both moved keys of {}: keep (Y)ours or (T)heirs?", " Both moved {}: (Y)ours or (T)heirs?"},
                       functionNames(conflict.functions));
  const int f = conflict.functions[0];
  const std::string q = std::string(EditorFunctionNames[f]) + ": (Y)ours " + keyText(mine[f]) + " or (T)heirs " +
                        keyText(theirs[f]) + "?";
  return fitInBox({" MO.KEY changed elsewhere too. " + q, " Changed elsewhere too: " + q, " Both changed " + q}, {});
}

// Writes FunctionKeyCodes to `path`.
dos::SaveResult writeCodes(const std::string& path) {
  ConfigFileSave save(path);
  for (int i = 0; i < kEditorFunctions && appState.FunctionKeyCodes[i] != 0; ++i) {
    save.number(appState.FunctionKeyCodes[i]);
    save.line(keyNameOf(appState.FunctionKeyCodes[i]));
  }
  return save.finish();
}

// The save of MO.KEY: FunctionKeyCodes, merged with another program's save.
class KeyBindingsSave final : public MergingSaveOf<KeyFileCodes> {
 public:
  KeyBindingsSave() : MergingSaveOf("MO.KEY", appState.keysRead) {}

 private:
  // The file read or saved last, while it is there; else the same search as
  // the reader's, so that the file saved is the one read: where both MO.KEY
  // and mo.key exist, the exact name MO.KEY wins.
  std::string target() override { return saveTargetKnown("MO.KEY", appState.keysRead.path); }
  bool readValues(const std::string& path, KeyFileCodes& codes) override { return readCodes(path, codes.data()); }
  KeyFileCodes current() override { return currentCodes(); }
  // The same keys for the same functions, whatever the records past the end.
  bool differ(const KeyFileCodes& a, const KeyFileCodes& b) override {
    return keyListOf(a.data()) != keyListOf(b.data());
  }
  // This run's changes since the last read, made on `theirs` in
  // FunctionKeyCodes, the answers where both changed the same.
  Merged merge(const KeyFileCodes& theirs, std::vector<int>& kept, dos::SaveLock& lock) override {
    const KeyList base = keyListOf(appState.keysRead.values.data());
    const KeyList mine = keyListOf(appState.FunctionKeyCodes);
    const KeyList other = keyListOf(theirs.data());
    KeyMerge m = mergeKeyLists(base, mine, other);
    std::vector<Clash> clashes;
    for (const KeyConflict& c : m.conflicts) clashes.push_back({question(c, mine, other), functionNames(c.functions)});
    const std::vector<KeyConflict> conflicts = m.conflicts;
    Merged merged = askAbout(clashes, lock, [&](std::size_t i, bool keepTheirs) {
      answerConflict(m, conflicts[i], mine, other, keepTheirs);
    });
    if (merged == Merged::Cancelled) return merged;
    KeyCode before[kEditorFunctions];
    std::copy(appState.FunctionKeyCodes, appState.FunctionKeyCodes + kEditorFunctions, before);
    storeKeyList(m.merged, before, theirs.data(), appState.FunctionKeyCodes);
    kept.insert(kept.end(), m.fromTheirs.begin(), m.fromTheirs.end());
    bindingsMergedFromDisk();
    return merged;
  }
  dos::SaveResult write(const std::string& path) override { return writeCodes(path); }
  std::vector<std::string> keptNames(const std::vector<int>& kept) override { return functionNames(kept); }
};

}  // namespace

void loadKeyBindings() { loadKeyBindingsFrom(findOnSearchPath("MO.KEY")); }

void loadKeyBindingsFrom(const std::string& found) {
  const ReadStamp read = loadConfigFile(
      "MO.KEY", found, "MO.KEY", [](dos::File* f) { readCodesFrom(f, appState.FunctionKeyCodes); },
      setDefaultKeyBindings);
  appState.keysRead = {read, currentCodes()};
  for (int slot = 0; slot < 3; ++slot)
    set_hot_key_code(slot, appState.FunctionKeyCodes[kHotKeyFunctions[slot]]);
}

SaveOutcome saveKeyBindings() { return KeyBindingsSave().run(); }
