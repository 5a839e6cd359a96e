#include "platform/terminal/terminfo.h"

#include <term.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/terminal/terminal_state.h"

namespace terminal::terminfo {

namespace {

// A key string of the loaded description (term.h's names read its table
// directly, without a search by name) and the PC key it stands for.
struct KeyCapability {
  const char* bytes;
  DosKey key;
};

std::vector<KeyCapability> cursorKeys() {
  return {
      {key_up, extended(72)},   {key_down, extended(80)}, {key_left, extended(75)},
      {key_right, extended(77)}, {key_home, extended(71)}, {key_end, extended(79)},
      {key_ppage, extended(73)}, {key_npage, extended(81)}, {key_ic, extended(82)},
      {key_dc, extended(83)},   {key_btab, extended(15)}, {key_enter, 13},
  };
}

// kf1 .. kf60 of the loaded description.
std::array<const char*, 60> functionKeyStrings() {
  return {key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10, key_f11, key_f12, key_f13, key_f14, key_f15, key_f16, key_f17, key_f18, key_f19, key_f20, key_f21, key_f22, key_f23, key_f24, key_f25, key_f26, key_f27, key_f28, key_f29, key_f30, key_f31, key_f32, key_f33, key_f34, key_f35, key_f36, key_f37, key_f38, key_f39, key_f40, key_f41, key_f42, key_f43, key_f44, key_f45, key_f46, key_f47, key_f48, key_f49, key_f50, key_f51, key_f52, key_f53, key_f54, key_f55, key_f56, key_f57, key_f58, key_f59, key_f60};
}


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

namespace {

// Capabilities are read from the loaded description's own table (term.h's
// in-core form) rather than through tigetstr() and its kin: the first call
// of those sets up ncurses' table of capability names, which costs a start
// more than all the program's look-ups together.
const TERMTYPE& description() { return *reinterpret_cast<const TERMTYPE*>(cur_term); }

// The standard capabilities the program reads, straight from term.h.
template <typename T>
struct Standard {
  const char* name;
  T (*read)();
};

#define MO_CFG_STRING(name, variable) {name, []() -> const char* { return variable; }}
#define MO_CFG_VALUE(name, variable) {name, []() -> int { return variable; }}
constexpr Standard<const char*> kStrings[] = {
    MO_CFG_STRING("cup", cursor_address),          MO_CFG_STRING("clear", clear_screen),
    MO_CFG_STRING("ed", clr_eos),                  MO_CFG_STRING("el", clr_eol),
    MO_CFG_STRING("ech", erase_chars),             MO_CFG_STRING("sgr0", exit_attribute_mode),
    MO_CFG_STRING("bold", enter_bold_mode),        MO_CFG_STRING("blink", enter_blink_mode),
    MO_CFG_STRING("rev", enter_reverse_mode),      MO_CFG_STRING("civis", cursor_invisible),
    MO_CFG_STRING("cnorm", cursor_normal),         MO_CFG_STRING("setaf", set_a_foreground),
    MO_CFG_STRING("setab", set_a_background),      MO_CFG_STRING("setf", set_foreground),
    MO_CFG_STRING("setb", set_background),         MO_CFG_STRING("smacs", enter_alt_charset_mode),
    MO_CFG_STRING("rmacs", exit_alt_charset_mode), MO_CFG_STRING("acsc", acs_chars),
    MO_CFG_STRING("smkx", keypad_xmit),            MO_CFG_STRING("rmkx", keypad_local),
    MO_CFG_STRING("enacs", ena_acs),               MO_CFG_STRING("bel", bell),
};
constexpr Standard<int> kFlags[] = {
    MO_CFG_VALUE("am", auto_right_margin), MO_CFG_VALUE("xenl", eat_newline_glitch),
    MO_CFG_VALUE("bce", back_color_erase), MO_CFG_VALUE("hc", hard_copy),
    MO_CFG_VALUE("gn", generic_type),
};
// The in-core table holds numbers as short: a direct-colour description's
// 16777216 colours read as 32767, as many as far as the program goes.
constexpr Standard<int> kNumbers[] = {
    MO_CFG_VALUE("colors", max_colors), MO_CFG_VALUE("cols", columns), MO_CFG_VALUE("lines", lines),
};
#undef MO_CFG_STRING
#undef MO_CFG_VALUE

template <typename T, std::size_t N>
const Standard<T>* standard(const Standard<T> (&table)[N], const char* name) {
  for (const Standard<T>& s : table)
    if (std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

// Where capability `name` is in the description's array of its kind, which
// holds `count` entries: the standard ones in the order of `names` (null
// ended), then `extended` more, named from ext_Names[firstName] on. -1: the
// description has no such capability.
int indexOf(const char* name, const char* const* names, int count, int extended, int firstName) {
  const TERMTYPE& t = description();
  for (int i = 0; i < extended; ++i)
    if (std::strcmp(t.ext_Names[firstName + i], name) == 0) return count - extended + i;
  for (int i = 0; i < count - extended && names[i]; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

}  // namespace

std::string string(const char* name) {
  if (!cur_term) return {};
  const char* s = nullptr;
  if (const Standard<const char*>* known = standard(kStrings, name)) {
    s = known->read();
  } else {
    const TERMTYPE& t = description();
    int at = indexOf(name, strnames, t.num_Strings, t.ext_Strings, t.ext_Booleans + t.ext_Numbers);
    if (at >= 0) s = t.Strings[at];
  }
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

int number(const char* name) {
  if (!cur_term) return -1;
  int n = -1;
  if (const Standard<int>* known = standard(kNumbers, name)) {
    n = known->read();
  } else {
    const TERMTYPE& t = description();
    int at = indexOf(name, numnames, t.num_Numbers, t.ext_Numbers, t.ext_Booleans);
    if (at >= 0) n = t.Numbers[at];
  }
  return n < 0 ? -1 : n;
}

bool flag(const char* name) {
  if (!cur_term) return false;
  if (const Standard<int>* known = standard(kFlags, name)) return known->read() > 0;
  const TERMTYPE& t = description();
  int at = indexOf(name, boolnames, t.num_Booleans, t.ext_Booleans, 0);
  return at >= 0 && t.Booleans[at] > 0;
}

namespace {

// What tputs writes, collected.
int collect(int c) {
  terminalState.tputsOutput->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

std::string output(const std::string& s) {
  if (s.empty()) return {};
  // tputs changes nothing but the delays ($<...>) of a string.
  if (s.find("$<") == std::string::npos) return s;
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
    // Expanded by the renderer on each colour's first use.
    c.setafTemplate = ansi ? setaf : setf;
    c.setabTemplate = ansi ? setab : setb;
    c.pcColourOrder = !ansi;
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
  const char* kbs = key_backspace;
  if (kbs && kbs[0] && !kbs[1]) k.backspace = static_cast<uint8_t>(kbs[0]);
  for (const KeyCapability& cap : cursorKeys())
    if (cap.bytes && *cap.bytes) k.strings.push_back({cap.bytes, cap.key});
  std::array<const char*, 60> f = functionKeyStrings();
  for (int block = 0; block < 5; ++block) {
    for (int i = 0; i < 12; ++i) {
      const char* bytes = f[static_cast<size_t>(block * 12 + i)];
      if (bytes && *bytes) k.strings.push_back({bytes, namedKey(kFunctionKeys[i], kFunctionKeyBlocks[block])});
    }
  }
  return k;
}

}  // namespace terminal::terminfo
