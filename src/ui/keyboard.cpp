#include "ui/keyboard.h"

#include "platform/pc/pc.h"
#include "ui/key_codes.h"

void reset_hot_keys() { HotKeyTable = HotKeyTableRecord{}; }

KeyCode read_key_code() {
  uint8_t b = pc::dosReadKeyByte();
  return b != 0 ? b : static_cast<KeyCode>(pc::kExtendedKeyBase + pc::dosReadKeyByte());
}

bool run_hot_keys(KeyCode key) {
  // Esc leaves help and every box that closes on it, so it is never taken
  // as a hot key, whatever key MO.KEY gives the hot-key commands.
  if (key == kKeyEsc) return false;
  bool consumed = false;
  for (int slot = 0; slot < kHotKeySlots && HotKeyTable.codes[slot] != 0; ++slot) {
    if (HotKeyTable.codes[slot] == key && HotKeyTable.handlers[slot]) {
      HotKeyTable.handlers[slot]();
      consumed = true;
    }
  }
  return consumed;
}

KeyCode get_key() {
  for (;;) {
    KeyCode key = read_key_code();
    if (!run_hot_keys(key)) return key;
  }
}

int key_waiting() { return pc::dosInputStatus() ? 1 : 0; }

void flush_keys() {
  while (key_waiting()) pc::dosReadKeyByte();
}
