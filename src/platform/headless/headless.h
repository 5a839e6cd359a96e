// The test backend: a screen that tests read and keys that tests script.
//
// Nothing is drawn and nothing sleeps. Key bytes come from a script of steps;
// a blocking read with the script used up throws OutOfKeys, and the program's
// exit throws ProgramExit, so a test can run any screen to its end.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/backend.h"
#include "platform/pc/input_event.h"

namespace headless {

// Thrown by a blocking key read when the script has no more steps.
struct OutOfKeys {};

// Thrown when the program ends; carries its exit status.
struct ProgramExit {
  int status;
};

struct Tone {
  int hz;
  int ms;
};

class HeadlessBackend : public pc::Backend {
 public:
  // Script steps, taken in order as the program asks for input.
  void keys(const std::vector<uint8_t>& bytes);  // DOS key bytes, all at once
  void key(int keyCode);                           // one KeyCode (1..255, or an extended key)
  void text(const std::string& ascii);             // one step per character
  void idle(int polls);                            // answer "no key" to this many polls
  void then(std::function<void()> action);         // run when the program next waits
  void event(const pc::InputEvent& e);             // one mouse or unknown-sequence event
  void click(int row, int col, int button = 0);    // a mouse press on a screen cell
  void doubleClick(int row, int col);              // two presses, the second a double click
  void wheel(int row, int col, bool down);         // one turn of the wheel
  void unknownSequence(const std::string& bytes);  // a sequence the decoder does not know
  // The terminal says more of itself: `facts` become terminalFacts() and
  // the PC is told (pc::terminalChanged), as a late answer does.
  void terminalSays(pc::TerminalFacts facts);

  int rows = 25;           // what the font-information call answers
  bool mono = false;       // monochrome display
  pc::TerminalFacts terminal;  // the terminal it plays, and the keys that keeps
  int presents = 0;        // how often the screen was presented
  int children = 0;        // child programs run
  std::vector<Tone> tones; // every tone sounded

  void present() override { ++presents; }
  bool waitInput(int timeout_ms) override;
  void tone(int hz, int ms) override { tones.push_back({hz, ms}); }
  void sleep(int) override {}
  int fontRows() override { return rows; }
  bool monochrome() override { return mono; }
  pc::TerminalFacts terminalFacts() override { return terminal; }
  void beginChild() override { ++children; }
  void endChild() override {}
  void shutdown(int status) override {
    present();
    throw ProgramExit{status};
  }

 private:
  struct Step {
    std::vector<uint8_t> bytes;
    std::function<void()> action;
    int idle = 0;
    std::vector<pc::InputEvent> events;
    bool wakes = false;  // the action ends the wait, as input does
  };
  std::deque<Step> script_;
};

// Resets the emulated PC onto a fresh headless backend and returns it.
HeadlessBackend& freshMachine(int rows = 25, bool mono = false);

// The DOS bytes of a KeyCode: the character, or 0 and the scan code.
std::vector<uint8_t> keyBytes(int keyCode);

// Screen rows 1..rows as UTF-8 text (code page 437 glyphs), one string a row.
std::vector<std::string> screenText();
// One row, optionally only columns [from, to] (1-based, inclusive).
std::string rowText(int row, int from = 1, int to = 80);
// The same without trailing blanks, as a screen is read.
std::vector<std::string> screenTrimmed();
std::string rowTrimmed(int row, int from = 1, int to = 80);
// `text` without its trailing blanks.
std::string trimmed(std::string text);
// Attribute byte of a cell and its character byte (1-based).
uint8_t attrAt(int row, int col);
uint8_t charAt(int row, int col);
// A copy of the whole video memory, to compare before and after.
std::vector<uint8_t> videoSnapshot();

}  // namespace headless
