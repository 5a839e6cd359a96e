#include "ui/keyboard.h"

#include "platform/pc.h"
#include "ui/key_codes.h"

HotKeyTableRecord HotKeyTable{};

void reset_hot_keys() { HotKeyTable = HotKeyTableRecord{}; }

KeyCode get_key() {
  for (;;) {
    uint8_t b = pc::dosReadKeyByte();
    KeyCode key = b != 0 ? b : static_cast<KeyCode>(1151 + pc::dosReadKeyByte());
    bool consumed = false;
    // Esc leaves help and every box that closes on it, so it is never taken
    // as a hot key, whatever key MO.KEY gives the hot-key commands.
    if (key == kKeyEsc) return key;
    for (int slot = 0; slot < kHotKeySlots && HotKeyTable.codes[slot] != 0; ++slot) {
      if (HotKeyTable.codes[slot] == key && HotKeyTable.handlers[slot]) {
        HotKeyTable.handlers[slot]();
        consumed = true;
      }
    }
    if (!consumed) return key;
  }
}

int key_waiting() { return pc::dosInputStatus() ? 1 : 0; }

void flush_keys() {
  while (key_waiting()) pc::dosReadKeyByte();
}
