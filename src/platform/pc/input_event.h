// What a terminal sends beside keys: mouse reports, key sequences that the
// keyboard decoder does not know, and word that it said more of itself. They travel beside the DOS key bytes
// (which stay exactly what a PC keyboard gives) in the machine's event queue.
#pragma once

#include <string>

namespace pc {

struct InputEvent {
  enum class Kind {
    Press,      // a mouse button went down
    WheelUp,    // the wheel turned away from the user
    WheelDown,  // ... and towards the user
    Unknown,    // a key sequence the keyboard decoder does not know
    Terminal,   // the terminal said more of itself (pc::terminalChanged)
  };
  Kind kind = Kind::Press;
  int row = 0;        // screen cell of a mouse event, 1-based
  int col = 0;
  int button = 0;     // Press: 0 left, 1 middle, 2 right
  int clicks = 1;     // Press: 2 for the second press of a double click
  std::string bytes;  // Unknown: the sequence as the terminal sent it

  bool isMouse() const { return kind == Kind::Press || kind == Kind::WheelUp || kind == Kind::WheelDown; }
};

}  // namespace pc
