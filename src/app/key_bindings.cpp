#include "app/key_bindings.h"

#include <string>

#include "common/config_file.h"
#include "common/error_box.h"
#include "app/key_catalogue.h"
#include "platform/dos/files.h"
#include "platform/pc/pc.h"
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
  return row >= 0 ? KeyTable[row].name : "N/A";
}

}  // namespace

void loadKeyBindings() {
  std::string path = findOnSearchPath("MO.KEY");
  if (path.empty()) {
    setDefaultKeyBindings();
    return;
  }
  dos::File* saved = ConfigFileSlots[0];
  openConfigFile(path.c_str(), "r");
  // Records after the 72nd are left unread, so that the end marker always
  // stays within FunctionKeyCodes.
  char line[80];
  for (int i = 0; i < kBindableFunctions && !dos::eof(ConfigFileSlots[0]); ++i) {
    readConfigLine(line);
    KeyCode code = parseConfigNumber(line);
    readConfigLine(line);  // the key's name: rewritten from the KeyTable on save
    FunctionKeyCodes[i] = code;
    if (code == 0) break;
  }
  FunctionKeyCodes[kBindableFunctions] = 0;
  closeConfigFile();
  ConfigFileSlots[0] = saved;
  for (int slot = 0; slot < 3; ++slot)
    set_hot_key_code(slot, FunctionKeyCodes[kHotKeyFunctions[slot]]);
}

int saveKeyBindings() {
  dos::File* saved = ConfigFileSlots[0];
  // The same search as the reader's, so that the file saved is the one read:
  // where both MO.KEY and mo.key exist, the exact name MO.KEY wins.
  std::string path = saveTargetPath("MO.KEY");
  openConfigFile(path.c_str(), "w");
  for (int i = 0; i < kEditorFunctions && FunctionKeyCodes[i] != 0; ++i) {
    writeConfigInt(FunctionKeyCodes[i]);
    writeConfigLine(keyNameOf(FunctionKeyCodes[i]));
  }
  dos::SaveResult result = closeConfigFile();
  ConfigFileSlots[0] = saved;
  if (!result.saved()) {
    reportSaveFailure(path.c_str(), result);
    return -1;
  }
  pc::beep();
  return 0;
}
