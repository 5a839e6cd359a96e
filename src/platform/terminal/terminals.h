// The terminals this program knows by name: how each is recognised from
// what it says of itself, how its keys differ from the common forms, which
// palette form it takes, and the keys it keeps for itself (kept_keys.tsv
// beside this file, measured in each at its defaults).
//
// Recognition is pure: the answers to the start-up queries and the
// environment go in, one table row (or none) comes out, so tests feed it
// recorded answers.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// How a terminal lets its colours be the PC's.
enum class PaletteForm {
  Direct,  // 24-bit SGR colours (nothing in the terminal changes)
  Osc4,    // its 16 colours redefined by OSC 4, put back by OSC 104
  Linux,   // the Linux console's ESC ] P n rrggbb, put back by ESC ] R
  Screen,  // OSC 4 through GNU screen to its own terminal
  None,    // none of them works
};

// What the terminal said of itself, answering the start-up queries.
struct SelfReport {
  std::string version;     // XTVERSION (CSI > q) text: "XTerm(379)"
  std::string attributes;  // secondary device attributes (CSI > c): "41;379;0"
  std::string answerback;  // what ENQ brought: "PuTTY"
  bool answered = false;   // the primary device attributes came: no more answers follow
  bool operator==(const SelfReport&) const = default;
};

// Reads an environment variable: null when unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The names of the processes above this one (parent first), for telling
// terminals apart that answer alike; empty where unknown.
using AncestorLookup = std::function<std::vector<std::string>()>;

// How a terminal's keys differ from the common forms: columns of the
// terminals table, handed to the key decoder as they stand.
struct KeyQuirks {
  // Its Shift-F1 and Shift-F2 come as CSI 23 ~ and CSI 24 ~, the sequences
  // of F11 and F12 elsewhere (as Shift-F3 .. F10 send F13 .. F20), and the
  // PC has no F11 or F12 to bind.
  bool shiftF1IsF11 = false;
  bool operator==(const KeyQuirks&) const = default;
};

// A key a terminal keeps for itself or sends as another key's bytes.
struct KeptKey {
  std::string_view key;  // as the key grid names it: "F1", "CTRL-CR"
  std::string_view why;  // "opens its help", "sends a plain CR, as Enter"
};

// One known terminal.
struct TerminalType {
  std::string_view name = {};  // as people call it, and as kept_keys.tsv names it
  // Recognition, strongest first; empty: not a sign of this terminal.
  std::string_view version = {};     // XTVERSION text starts so
  std::string_view answerback = {};  // the ENQ answer is this
  std::string_view attributes = {};  // the device attributes start so ("41;", "0;115;")
  std::string_view variable = {};    // an environment variable it sets ...
  std::string_view value = {};       // ... to this (empty: to anything not empty)
  std::string_view ancestor = {};    // the name of its process, above this one
  std::string_view term = {};        // TERM starts so (the last resort)
  KeyQuirks keys = {};  // how its keys differ
  // Its palette form when it does not show 24-bit colour.
  PaletteForm palette = PaletteForm::Osc4;
  // It shows 24-bit colour whether or not it says so.
  bool direct = false;
  // It shows 24-bit colours as the nearest of its 256, not as sent.
  bool nearest256 = false;
};

// Every known terminal, in the order recognition tries them.
std::span<const TerminalType> knownTerminals();

// The keys the terminal of this name keeps, in kept_keys.tsv's order.
std::vector<KeptKey> keptKeys(std::string_view terminal);

// The terminal of this name, or null.
const TerminalType* terminalNamed(std::string_view name);

// Which terminal this is: by its XTVERSION text, else its answerback, else
// its device attributes (with the environment or its process telling apart
// terminals that answer alike), else by the variables terminals set, else
// by TERM. Null when nothing says. `knownBy`, where given, gets what told
// it, for people ("its answer to XTVERSION: XTerm(379)", "TERM=st-256color"),
// or what did not ("nothing it answered, nor TERM=dumb").
const TerminalType* recognise(const SelfReport& report, const EnvironmentLookup& env,
                              const AncestorLookup& ancestors, std::string* knownBy = nullptr);

// The names of the processes above this one, from /proc (parent first, at
// most a few); empty where there is no /proc.
std::vector<std::string> processAncestors();

}  // namespace terminal
