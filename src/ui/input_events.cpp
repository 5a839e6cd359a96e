#include "ui/input_events.h"

#include "platform/pc/pc.h"

KeyCode get_key_or_event(pc::InputEvent& event, bool hotKeys) {
  for (;;) {
    pc::waitKeyOrEvent();
    if (pc::keyBuffered()) {
      KeyCode key = read_key_code();
      const unsigned changes = pc::terminalChanges();
      if (hotKeys && run_hot_keys(key)) {
        // The terminal said more of itself while the hot key's screen was
        // open: the screen below draws what it shows of it again.
        if (pc::terminalChanges() != changes) {
          event = pc::InputEvent{};
          event.kind = pc::InputEvent::Kind::Terminal;
          return 0;
        }
        continue;
      }
      return key;
    }
    if (pc::takeEvent(event)) return 0;
  }
}

KeyCode get_key_or_click() {
  pc::InputEvent event;
  for (;;) {
    KeyCode key = get_key_or_event(event);
    if (key != 0 || event.kind == pc::InputEvent::Kind::Press) return key;
  }
}

bool click_waiting() {
  pc::InputEvent dropped;
  for (const pc::InputEvent* e = pc::peekEvent(); e; e = pc::peekEvent()) {
    if (e->kind == pc::InputEvent::Kind::Press) return true;
    // Dropping a non-press exposes the next event; a press is only peeked at, so get_key_or_click
    // can still take it.
    pc::takeEvent(dropped);
  }
  return false;
}
