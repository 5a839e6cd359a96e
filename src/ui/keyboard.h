// Keyboard input and the global hot keys.
//
// get_key returns a KeyCode: 1..255 for an ordinary or control key,
// pc::kExtendedKeyBase (1151) + scan code for an extended key. A key found in
// the HotKeyTable runs its handler inside get_key and is never returned; Esc
// is never a hot key.
#pragma once

#include <cstdint>

using KeyCode = int16_t;

inline constexpr int kHotKeySlots = 26;

using HotKeyHandler = void (*)();

struct HotKeyTableRecord {
  KeyCode codes[kHotKeySlots]{};          // key of each slot; 0 ends the table,
                                          //   -1 matches nothing
  HotKeyHandler handlers[kHotKeySlots]{}; // handler of each slot

  bool operator==(const HotKeyTableRecord&) const = default;
};

// The global hot keys (the ui state record's HotKeyTable, ui_state.h): slot
// `slot` gets `code` and `handler`; a key and nothing else; its key.
void set_hot_key(int slot, KeyCode code, HotKeyHandler handler);
void set_hot_key_code(int slot, KeyCode code);
KeyCode hot_key_code(int slot);

// Waits for a key that is not a hot key and returns it.
KeyCode get_key();
// Reads one key from the keyboard buffer, waiting for it, without looking at
// the hot keys.
KeyCode read_key_code();
// Runs the handler of every live slot whose code is `key`, in slot order;
// true when one ran (the key is then consumed). Esc is never a hot key.
bool run_hot_keys(KeyCode key);
// True when `key` is a live hot key: get_key never returns it.
bool is_hot_key(KeyCode key);
// Nonzero when a keystroke is waiting.
int key_waiting();
// Drops every waiting key byte.
void flush_keys();

// Empties the table (for tests).
void reset_hot_keys();
