// Keys and the mouse together: the screens that answer the mouse read their
// input here instead of through get_key alone.
//
// Mouse events come from the terminal beside the keys (see
// platform/pc/input_event.h); a screen that reads keys only never sees them.
#pragma once

#include "platform/pc/input_event.h"
#include "ui/keyboard.h"

// Waits for a key or an input event. A key found in the HotKeyTable runs its
// handler and waiting goes on, unless `hotKeys` is false. Returns the key, or
// 0 with `event` filled in. An event of kind Terminal asks the screen to
// draw again what it shows of the terminal (its kept keys, the help key);
// one comes too after a hot key's screen during which the terminal changed.
KeyCode get_key_or_event(pc::InputEvent& event, bool hotKeys = true);

// For the boxes that wait for any key: waits for a key or a mouse button
// press (wheel turns and unknown sequences pass unnoticed). Returns the key,
// or 0 for a press.
KeyCode get_key_or_click();

// True when a mouse button press is waiting; events queued before it that
// are not presses are dropped. Does not wait.
bool click_waiting();
