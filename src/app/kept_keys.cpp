#include "app/kept_keys.h"

#include "platform/pc/pc.h"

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
