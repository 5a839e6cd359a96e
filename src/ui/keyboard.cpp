/*
 * Turns key bytes from DOS input into KeyCodes and offers them to the hot keys first. get_key
 * reads through read_key_code and hands the code to run_hot_keys; a consumed key starts another
 * read, any other goes to the caller. The table lives in ui_state and is scanned from slot 0 to
 * the first zero code.
 */
#include "ui/keyboard.h"

#include "platform/pc/pc.h"
#include "ui/key_codes.h"
#include "ui/ui_state.h"

void set_hot_key(int slot, KeyCode code, HotKeyHandler handler) {
  ui_state.HotKeyTable.codes[slot] = code;
  ui_state.HotKeyTable.handlers[slot] = handler;
}

void set_hot_key_code(int slot, KeyCode code) { ui_state.HotKeyTable.codes[slot] = code; }

KeyCode hot_key_code(int slot) { return ui_state.HotKeyTable.codes[slot]; }

void reset_hot_keys() { ui_state.HotKeyTable = HotKeyTableRecord{}; }

KeyCode read_key_code() {
  uint8_t b = pc::dosReadKeyByte();
  // An extended key arrives as a zero byte, then its scan code: 0 and 59 give 1151 + 59 = 1210,
  // kKeyF1.
  return b != 0 ? b : static_cast<KeyCode>(pc::kExtendedKeyBase + pc::dosReadKeyByte());
}

bool run_hot_keys(KeyCode key) {
  // Esc leaves help and every box that closes on it, so it is never taken
  // as a hot key, whatever key MO.KEY gives the hot-key commands.
  if (key == kKeyEsc) return false;
  bool consumed = false;
  for (int slot = 0; slot < kHotKeySlots && ui_state.HotKeyTable.codes[slot] != 0; ++slot) {
    if (ui_state.HotKeyTable.codes[slot] == key && ui_state.HotKeyTable.handlers[slot]) {
      ui_state.HotKeyTable.handlers[slot]();
      consumed = true;
    }
  }
  return consumed;
}

bool is_hot_key(KeyCode key) {
  if (key == kKeyEsc) return false;
  for (int slot = 0; slot < kHotKeySlots && ui_state.HotKeyTable.codes[slot] != 0; ++slot)
    if (ui_state.HotKeyTable.codes[slot] == key && ui_state.HotKeyTable.handlers[slot]) return true;
  return false;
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
