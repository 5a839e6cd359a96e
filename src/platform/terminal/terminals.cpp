#include "platform/terminal/terminals.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace terminal {

namespace {

// kept_keys.tsv as the build turns it into rows.
struct KeptKeyRow {
  std::string_view terminal;
  KeptKey key;
};

constexpr KeptKeyRow kKeptKeys[] = {
#include "kept_keys.inc"
};

// The answers each gave at its defaults (Debian 12 packages) are in the
// recognition test. Multiplexers come first: inside one, the multiplexer
// answers and its keys count, whatever terminal it runs in.
constexpr TerminalType kTerminals[] = {
    {.name = "tmux", .version = "tmux ", .attributes = "84;", .variable = "TERM_PROGRAM",
         .value = "tmux", .term = "tmux"},
    {.name = "screen", .attributes = "83;", .variable = "STY", .term = "screen",
         .palette = PaletteForm::Screen},
    {.name = "xterm", .version = "XTerm(", .attributes = "41;", .variable = "XTERM_VERSION",
         .term = "xterm"},
    {.name = "kitty", .version = "kitty(", .attributes = "1;4000;", .variable = "KITTY_WINDOW_ID",
         .term = "xterm-kitty"},
    {.name = "konsole", .version = "Konsole ", .attributes = "1;115;", .variable = "KONSOLE_VERSION"},
    {.name = "terminology", .version = "terminology ", .attributes = "61;", .variable = "TERMINOLOGY",
         .palette = PaletteForm::None, .direct = true, .nearest256 = true},
    // pterm and terminology ignore OSC 4; both show 24-bit colours
    // (terminology as the nearest of its 256).
    {.name = "pterm", .answerback = "PuTTY", .attributes = "0;136;", .keys = {.shiftF1IsF11 = true},
         .palette = PaletteForm::Linux, .direct = true},
    {.name = "qterminal", .attributes = "0;115;"},
    {.name = "alacritty", .variable = "ALACRITTY_WINDOW_ID", .term = "alacritty"},
    {.name = "rxvt-unicode", .attributes = "85;", .term = "rxvt-unicode", .keys = {.shiftF1IsF11 = true}},
    {.name = "mlterm", .attributes = "24;", .variable = "MLTERM", .term = "mlterm"},
    {.name = "zutty", .variable = "ZUTTY_VERSION", .direct = true},
    // The VTE terminals answer alike: gnome-terminal by its variable,
    // xfce4-terminal by its process, any other as VTE.
    {.name = "gnome-terminal", .attributes = "65;", .variable = "GNOME_TERMINAL_SCREEN"},
    {.name = "xfce4-terminal", .attributes = "65;", .ancestor = "xfce4-terminal"},
    {.name = "VTE", .attributes = "65;", .variable = "VTE_VERSION"},
    {.name = "st", .term = "st"},
    {.name = "rxvt", .term = "rxvt", .keys = {.shiftF1IsF11 = true}},
    {.name = "Linux console", .term = "linux", .keys = {.shiftF1IsF11 = true}, .palette = PaletteForm::Linux},
};

bool startsWith(std::string_view s, std::string_view prefix) {
  return !prefix.empty() && s.substr(0, prefix.size()) == prefix;
}

bool variableHolds(const TerminalType& t, const EnvironmentLookup& env) {
  if (t.variable.empty()) return false;
  const char* v = env(std::string(t.variable).c_str());
  if (!v || !*v) return false;
  return t.value.empty() || t.value == v;
}

bool ancestorHolds(const TerminalType& t, const std::vector<std::string>& ancestors) {
  if (t.ancestor.empty()) return false;
  for (const std::string& a : ancestors)
    if (a == t.ancestor) return true;
  return false;
}

}  // namespace

std::span<const TerminalType> knownTerminals() { return kTerminals; }

std::vector<KeptKey> keptKeys(std::string_view terminal) {
  std::vector<KeptKey> kept;
  for (const KeptKeyRow& k : kKeptKeys)
    if (k.terminal == terminal) kept.push_back(k.key);
  return kept;
}

const TerminalType* terminalNamed(std::string_view name) {
  for (const TerminalType& t : knownTerminals())
    if (t.name == name) return &t;
  return nullptr;
}

namespace {

// The variable of t as it told this terminal.
std::string variableText(const TerminalType& t) {
  return "the variable " + std::string(t.variable) + (t.value.empty() ? "" : "=" + std::string(t.value));
}

// Which terminal this is, and (in `knownBy`) what told it.
const TerminalType* recogniseBy(const SelfReport& report, const EnvironmentLookup& env,
                                const AncestorLookup& ancestors, std::string& knownBy) {
  std::span<const TerminalType> table = knownTerminals();
  // What the terminal answers is its own word; variables may be inherited
  // from a terminal further out.
  for (const TerminalType& t : table)
    if (startsWith(report.version, t.version)) {
      knownBy = "its answer to XTVERSION: " + report.version;
      return &t;
    }
  if (!report.answerback.empty())
    for (const TerminalType& t : table)
      if (!t.answerback.empty() && report.answerback == t.answerback) {
        knownBy = "its answerback: " + report.answerback;
        return &t;
      }
  if (!report.attributes.empty()) {
    std::string attributes = report.attributes + ";";
    std::string said = "its device attributes (" + report.attributes + ")";
    const TerminalType* last = nullptr;
    std::vector<std::string> names;
    bool asked = false;
    for (const TerminalType& t : table) {
      if (!startsWith(attributes, t.attributes)) continue;
      if (variableHolds(t, env)) {
        knownBy = said + " and " + variableText(t);
        return &t;
      }
      if (!t.ancestor.empty()) {
        if (!asked) names = ancestors();
        asked = true;
        if (ancestorHolds(t, names)) {
          knownBy = said + " and its process " + std::string(t.ancestor);
          return &t;
        }
      }
      last = &t;
    }
    if (last) {
      knownBy = "its device attributes: " + report.attributes;
      return last;
    }
  }
  for (const TerminalType& t : table)
    if (variableHolds(t, env)) {
      knownBy = variableText(t);
      return &t;
    }
  // The longest TERM prefix: xterm-kitty is kitty's, not xterm's.
  const TerminalType* byTerm = nullptr;
  const char* term = env("TERM");
  if (term)
    for (const TerminalType& t : table)
      if (startsWith(term, t.term) && (!byTerm || t.term.size() > byTerm->term.size())) byTerm = &t;
  if (byTerm) knownBy = std::string("TERM=") + term;
  else knownBy = term ? std::string("nothing it answered, nor TERM=") + term : "nothing it answered, and no TERM";
  return byTerm;
}

}  // namespace

const TerminalType* recognise(const SelfReport& report, const EnvironmentLookup& env,
                              const AncestorLookup& ancestors, std::string* knownBy) {
  std::string said;
  const TerminalType* t = recogniseBy(report, env, ancestors, said);
  if (knownBy) *knownBy = said;
  return t;
}

std::vector<std::string> processAncestors() {
  std::vector<std::string> names;
  pid_t pid = getppid();
  for (int depth = 0; depth < 8 && pid > 1; ++depth) {
    std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream comm(dir + "/comm");
    std::string name;
    if (!std::getline(comm, name)) break;
    names.push_back(name);
    // The parent's number is the field after the name, which is in brackets.
    std::ifstream stat(dir + "/stat");
    std::string line;
    if (!std::getline(stat, line)) break;
    std::size_t close = line.rfind(')');
    if (close == std::string::npos) break;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) break;
    pid = static_cast<pid_t>(parent);
  }
  return names;
}

}  // namespace terminal
