#include "platform/terminal/terminfo.h"

#include <term.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal/terminal_state.h"

namespace terminal::terminfo {

namespace {

// Terminfo key capabilities and the PC key each stands for.
struct KeyCapability {
  const char* name;
  DosKey key;
};

constexpr KeyCapability kCursorKeys[] = {
    {"kcuu1", extended(72)}, {"kcud1", extended(80)}, {"kcub1", extended(75)},
    {"kcuf1", extended(77)}, {"khome", extended(71)}, {"kend", extended(79)},
    {"kpp", extended(73)},   {"knp", extended(81)},   {"kich1", extended(82)},
    {"kdch1", extended(83)}, {"kcbt", extended(15)},  {"kent", 13},
};

// Function key capabilities kf1 .. kf60 by ncurses' convention: blocks of
// twelve, plain, with Shift, Ctrl, Ctrl-Shift, Alt. The modifiers of each.
constexpr Modifiers kFunctionKeyBlocks[] = {
    {}, {true, false, false}, {false, false, true}, {true, false, true}, {false, true, false},
};

constexpr NamedKey kFunctionKeys[] = {NamedKey::F1, NamedKey::F2, NamedKey::F3,  NamedKey::F4,
                                      NamedKey::F5, NamedKey::F6, NamedKey::F7,  NamedKey::F8,
                                      NamedKey::F9, NamedKey::F10, NamedKey::F11, NamedKey::F12};

}  // namespace

bool load(const char* term, int fd, std::string& error) {
  if (!term) term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TERM is not set";
    return false;
  }
  int status = 0;
  if (setupterm(const_cast<char*>(term), fd, &status) != 0) {
    error = status == -1 ? "no terminfo database found"
                         : "terminal type '" + std::string(term) + "' is not known or cannot be used";
    return false;
  }
  if (string("cup").empty() || flag("hc") || flag("gn")) {
    error = "terminal type '" + std::string(term) + "' cannot move the cursor";
    return false;
  }
  return true;
}

std::string string(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (!s || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

int number(const char* name) {
  int n = tigetnum(const_cast<char*>(name));
  return n < 0 ? -1 : n;
}

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

namespace {

// What tputs writes, collected.
int collect(int c) {
  terminalState.tputsOutput->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

std::string output(const std::string& s) {
  if (s.empty()) return {};
  std::string out;
  terminalState.tputsOutput = &out;
  tputs(s.c_str(), 1, collect);
  terminalState.tputsOutput = nullptr;
  return out;
}

std::string sequence(const char* name) { return output(string(name)); }

std::string expand(const std::string& templ, int p1, int p2) {
  if (templ.empty()) return {};
  char* s = tiparm(templ.c_str(), p1, p2);
  return s ? output(s) : "";
}

Capabilities capabilities(bool utf8, bool monochrome) {
  Capabilities c;
  c.cup = string("cup");
  c.clear = sequence("clear");
  if (c.clear.empty()) c.clear = expand(c.cup, 0, 0) + sequence("ed");
  c.el = sequence("el");
  c.ech = string("ech");
  c.bce = flag("bce");
  c.sgr0 = sequence("sgr0");
  c.bold = sequence("bold");
  c.blink = sequence("blink");
  c.reverse = sequence("rev");
  c.civis = sequence("civis");
  c.cnorm = sequence("cnorm");
  std::string ss = string("Ss");
  if (!ss.empty()) c.blockCursor = expand(ss, 2);  // steady block
  c.cursorStyleReset = sequence("Se");
  c.utf8 = utf8;
  c.autoMargins = flag("am");
  c.lateWrap = flag("xenl");

  int colors = number("colors");
  std::string setaf = string("setaf"), setab = string("setab");
  // setf/setb number colours the PC way (1 blue, 4 red).
  std::string setf = string("setf"), setb = string("setb");
  bool ansi = !setaf.empty() && !setab.empty();
  bool pc = !ansi && !setf.empty() && !setb.empty();
  if (!monochrome && colors >= 8 && (ansi || pc)) {
    // A direct-colour description (more than 256 colours) takes RGB values
    // from 8 on: only the first eight can be named, bright as bold.
    c.colors = colors >= 16 && colors <= 256 ? 16 : 8;
    auto swap = [](int n) { return (n & 0x0A) | ((n & 1) << 2) | ((n & 4) >> 2); };
    for (int n = 0; n < c.colors; ++n) c.setaf[n] = ansi ? expand(setaf, n) : expand(setf, swap(n));
    for (int n = 0; n < 8; ++n) c.setab[n] = ansi ? expand(setab, n) : expand(setb, swap(n));
  }

  if (!utf8) {
    c.smacs = sequence("smacs");
    c.rmacs = sequence("rmacs");
    c.acs.assign(128, '\0');
    std::string acsc = string("acsc");
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
      c.acs[static_cast<unsigned char>(acsc[i]) & 0x7F] = acsc[i + 1];
  }
  return c;
}

bool directColour(const char* colorterm) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return true;
  // RGB is a flag in most descriptions, a number or a string in a few.
  return flag("RGB") || number("RGB") > 0 || !string("RGB").empty() || flag("Tc");
}

KeyboardSetup keyboard(bool utf8) {
  KeyboardSetup k;
  k.utf8 = utf8;
  std::string kbs = string("kbs");
  if (kbs.size() == 1) k.backspace = static_cast<uint8_t>(kbs[0]);
  for (const KeyCapability& cap : kCursorKeys) {
    std::string s = string(cap.name);
    if (!s.empty()) k.strings.push_back({s, cap.key});
  }
  for (int block = 0; block < 5; ++block) {
    for (int i = 0; i < 12; ++i) {
      std::string name = "kf" + std::to_string(block * 12 + i + 1);
      std::string s = string(name.c_str());
      if (!s.empty()) k.strings.push_back({s, namedKey(kFunctionKeys[i], kFunctionKeyBlocks[block])});
    }
  }
  return k;
}

}  // namespace terminal::terminfo
