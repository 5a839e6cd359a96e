// Terminal input to DOS key bytes.
//
// A pure decoder over the bytes a terminal sends: no terminal is needed, so
// tests feed it byte strings. It knows the xterm-style CSI and SS3 forms
// with modifier parameters, the rxvt and Linux console forms, xterm's
// modifyOtherKeys, the kitty keyboard protocol's CSI u reports, Alt as an Esc
// prefix (before a character or a whole sequence) or as the eighth bit, and
// the key strings of the current terminal's own description, which it is
// given. It also picks out the terminal's answers to the program's queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/input_event.h"
#include "platform/terminal/pc_keys.h"
#include "platform/terminal/terminals.h"

namespace terminal {

// One key string from the terminal's description and the key it stands for.
struct KeyString {
  std::string bytes;  // what the terminal sends
  DosKey key;         // the PC key
};

// What the decoder knows about the terminal.
struct KeyboardSetup {
  // The terminal's own key strings (terminfo). Escape sequences here are
  // used where the built-in forms do not know a sequence; those not of the
  // CSI or SS3 form (Esc and a character) win over Alt.
  std::vector<KeyString> strings;
  // The byte the terminal's Backspace key sends (terminfo kbs): PC
  // Backspace, 8. The other of 8 and 127 is Ctrl-Backspace, 127.
  uint8_t backspace = 127;
  // Characters arrive as UTF-8 (else as Latin-1 bytes); both become code
  // page 437 bytes, and characters without a glyph there are dropped.
  bool utf8 = true;
  // How the terminal's keys differ from the common forms (its row of the
  // terminals table; none while it is not known).
  KeyQuirks quirks;
};

// The terminal's answers to the program's queries, as they arrived.
struct TerminalReplies {
  bool kittyKeyboard = false;  // CSI ? flags u: the kitty keyboard protocol
  bool syncOutput = false;     // CSI ? 2026 ; 1|2 $ y: synchronized output
  bool metaEscapeSet = false;  // CSI ? 1036 ; 1|3 $ y: Meta sent as Esc already
  bool metaEscapeReset = false;  // CSI ? 1036 ; 2 $ y: Meta as Esc off, can be set
  SelfReport self;  // what it says of itself (XTVERSION, device attributes, answerback)
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyboardSetup setup = {});

  // Takes bytes read from the terminal and returns the DOS key bytes of
  // every key they complete. Bytes of an unfinished key (a lone Esc, half a
  // sequence or a character) are kept for the next call.
  std::vector<uint8_t> feed(std::string_view bytes);

  // True when bytes of an unfinished key are kept.
  bool pending() const { return !pending_.empty(); }

  // True when the kept bytes begin as an answer to the start-up queries
  // does, while answers may come (CSI > and CSI ?, which begin no key, and
  // the version string's Esc P >): the rest is worth a longer wait than a
  // lone Esc.
  bool pendingAnswer() const;

  // No more bytes came after a short wait: decides the kept bytes as they
  // stand (a lone Esc is the Esc key, Esc and "[" Alt-[) and returns the
  // DOS key bytes.
  std::vector<uint8_t> flush();

  // Forgets kept bytes.
  void reset() {
    pending_.clear();
    events_.clear();
  }

  // The mouse reports and unknown key sequences decoded since the last call,
  // oldest first (see mouse_report.h).
  std::vector<pc::InputEvent> takeEvents();

  // The answers to queries met so far.
  const TerminalReplies& replies() const { return replies_; }

  // The terminal was asked what it is (XTVERSION, secondary device
  // attributes, ENQ, then primary device attributes). Until the primary
  // attributes come, Esc P > | starts its version string (not Alt-P), and
  // what follows the secondary attributes is its answerback (not keys).
  void expectSelfReport() { awaitingSelf_ = true; }

  // See KeyboardSetup: known once the terminal is.
  void setQuirks(const KeyQuirks& quirks) { setup_.quirks = quirks; }

 private:
  // One decoding step at the start of the input.
  struct Step {
    size_t used;  // bytes taken; 0: the key is unfinished
    DosKey key;   // the key they make, or kNoKey (dropped)
  };
  Step decodeOne(std::string_view in, bool final);
  Step decodeEscape(std::string_view in, bool final);
  Step decodeAltSequence(std::string_view in, bool final) const;
  bool takeReply(std::string_view sequence);
  Step takeVersion(std::string_view in, bool final);
  Step decodeCharacter(std::string_view in, bool final);
  DosKey lookupString(std::string_view sequence) const;

  std::vector<uint8_t> decode(bool final);

  // Notes a complete sequence that names no key, so that it can be shown.
  void noteUnknown(std::string_view sequence) const;

  KeyboardSetup setup_;
  std::string pending_;  // bytes not yet decoded
  TerminalReplies replies_;
  bool awaitingSelf_ = false;  // see expectSelfReport
  // Events met while decoding, in order; filled by the const decoding steps.
  mutable std::vector<pc::InputEvent> events_;
};

// The key named by a complete CSI (Esc [) or SS3 (Esc O) sequence in its
// xterm, rxvt, Linux console or kitty form, or kNoKey when it names none.
// `alt`: an Esc came before it, so the key is taken with Alt;
// `quirks`: the terminal's (see KeyboardSetup).
DosKey decodeControlSequence(std::string_view sequence, bool alt = false,
                             const KeyQuirks& quirks = {});

}  // namespace terminal
