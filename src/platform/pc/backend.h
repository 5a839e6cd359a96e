// The monitor, keyboard and speaker of the emulated PC.
//
// A backend is called by the emulated PC only, at the moments the program is
// about to wait: before a key is read or polled, before a tone or a delay,
// around a child program, and at exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// A key the terminal keeps for itself, or sends as another key's bytes: it
// never reaches the program as itself.
struct KeptKey {
  std::string key;  // as the key grid names it: "F1", "CTRL-CR"
  std::string why;  // what the terminal does with it: "opens its help"
  bool operator==(const KeptKey&) const = default;
};

// What is known of the terminal that is the PC's monitor and keyboard.
struct TerminalFacts {
  std::string name;           // as people call it ("xfce4-terminal"); empty: not known
  std::vector<KeptKey> kept;  // the keys it keeps
  std::string knownBy;        // what told it ("its answer to XTVERSION: XTerm(379)"),
                              //   or what did not ("nothing it answered, nor TERM=dumb")
  bool operator==(const TerminalFacts&) const = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Show video memory (machine().video, machine().rows) and the hardware
  // cursor. Only what changed since the last call needs to be sent.
  virtual void present() = 0;

  // Wait up to timeout_ms (negative: without limit) for input and append the
  // DOS key bytes it decodes to the keyboard buffer (pc::queueKeys), and the
  // mouse reports and unknown key sequences to the event queue
  // (pc::queueEvent). Returns true
  // when anything was appended.
  virtual bool waitInput(int timeout_ms) = 0;

  // Sound the speaker at hz for ms milliseconds (the delay included).
  virtual void tone(int hz, int ms) = 0;

  // Wait ms milliseconds.
  virtual void sleep(int ms) = 0;

  // Rows the font-information call answers (the terminal's row count).
  virtual int fontRows() = 0;

  // True when the display is monochrome (no colours, or NO_COLOR set).
  virtual bool monochrome() = 0;

  // Hand the terminal to a child program in its normal modes, and take it
  // back afterwards (the whole screen is drawn again then).
  virtual void beginChild() = 0;
  virtual void endChild() = 0;

  // Which terminal this is and the keys it keeps (none known by default).
  virtual TerminalFacts terminalFacts() { return {}; }

  // The program ends with `status`: show video memory as present() does,
  // and put the terminal back. The headless backend throws instead (see
  // headless.h), so this may not return.
  virtual void shutdown(int status) = 0;
};

}  // namespace pc
