#include "app/kept_keys.h"

#include "app/key_catalogue.h"
#include "app/app_state.h"
#include "common/help_topic.h"
#include "platform/pc/pc.h"
#include "popups/help.h"
#include "ui/keyboard.h"

namespace {

constexpr KeyCode kKeyShiftF1 = pc::kExtendedKeyBase + 84;

// Why the terminal keeps `name`, from what the PC says of it.
std::string reasonIn(const pc::TerminalFacts& facts, const char* name) {
  for (const pc::KeptKey& k : facts.kept)
    if (k.key == name) return facts.name + " keeps " + k.key + " (" + k.why + ")";
  return "";
}

}  // namespace

std::string keptKeyReason(const char* name) { return reasonIn(pc::terminalFacts(), name); }

KeyCode spareHelpKey() {
  pc::TerminalFacts facts = pc::terminalFacts();
  if (reasonIn(facts, "F1").empty() || !reasonIn(facts, "SHIFT-F1").empty()) return 0;
  return kKeyShiftF1;
}

std::string spareHelpNote() {
  if (spareHelpKey() == 0) return "";
  return std::string(" ").append(pc::terminalFacts().name).append(" keeps F1 for itself: SHIFT-F1 opens the help");
}

const char* workingHelpKey() {
  // The first live slot of the two help keys whose key reaches the program
  // (a 0 ends the table, so a slot after one is dead).
  const char* name = "";
  for (int slot = 2; slot <= 3 && hot_key_code(slot) != 0; ++slot) {
    int row = hot_key_code(slot) > 0 ? keyRowOfCode(hot_key_code(slot)) : -1;
    if (row < 0) continue;
    const char* key = appState.KeyTable[row].name;
    if (!*name) name = key;  // kept or not, the key MO.KEY gave the help
    if (keptKeyReason(key).empty()) return key;
  }
  return name;
}

void followTerminal() {
  set_hot_key(3, spareHelpKey(), onHelpHotKey);
  setHelpKeyName(workingHelpKey());
}
