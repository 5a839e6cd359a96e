#include "platform/terminal/terminfo.h"

// Before term.h, whose capability names (tone, bell ...) are macros.
#include "platform/terminal/terminal_state.h"

#include <term.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/terminal/description.h"

namespace terminal::terminfo {

namespace {

const Description& description() { return terminalState.description; }

// term.h names each standard capability as a field of ncurses' loaded
// description (`cursor_address` is `CUR Strings[10]`). Read through this
// record instead, each name is the capability's place in the standard order,
// which every compiled description keeps.
struct StandardPlace {
  constexpr size_t operator[](size_t i) const { return i; }
};
struct StandardOrder {
  StandardPlace Booleans, Numbers, Strings;
};
constexpr StandardOrder kStandardOrder{};
#undef CUR
#define CUR kStandardOrder.

// A key string of the description by its standard place, and the PC key it
// stands for.
struct KeyCapability {
  size_t place;
  DosKey key;
};

constexpr KeyCapability kCursorKeys[] = {
    {key_up, extended(72)},   {key_down, extended(80)}, {key_left, extended(75)},
    {key_right, extended(77)}, {key_home, extended(71)}, {key_end, extended(79)},
    {key_ppage, extended(73)}, {key_npage, extended(81)}, {key_ic, extended(82)},
    {key_dc, extended(83)},   {key_btab, extended(15)}, {key_enter, 13},
};

// kf1 .. kf60.
constexpr size_t kFunctionKeyStrings[] = {key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10, key_f11, key_f12, key_f13, key_f14, key_f15, key_f16, key_f17, key_f18, key_f19, key_f20, key_f21, key_f22, key_f23, key_f24, key_f25, key_f26, key_f27, key_f28, key_f29, key_f30, key_f31, key_f32, key_f33, key_f34, key_f35, key_f36, key_f37, key_f38, key_f39, key_f40, key_f41, key_f42, key_f43, key_f44, key_f45, key_f46, key_f47, key_f48, key_f49, key_f50, key_f51, key_f52, key_f53, key_f54, key_f55, key_f56, key_f57, key_f58, key_f59, key_f60};

// Function key capabilities kf1 .. kf60 by ncurses' convention: blocks of
// twelve, plain, with Shift, Ctrl, Ctrl-Shift, Alt. The modifiers of each.
constexpr Modifiers kFunctionKeyBlocks[] = {
    {}, {true, false, false}, {false, false, true}, {true, false, true}, {false, true, false},
};

// The order matters: keyboard() uses the position here as the offset within a block of twelve.
constexpr NamedKey kFunctionKeys[] = {NamedKey::F1, NamedKey::F2, NamedKey::F3,  NamedKey::F4,
                                      NamedKey::F5, NamedKey::F6, NamedKey::F7,  NamedKey::F8,
                                      NamedKey::F9, NamedKey::F10, NamedKey::F11, NamedKey::F12};

// The standard capabilities the program reads by name, and their places.
struct Standard {
  const char* name;
  size_t place;
};

constexpr Standard kStrings[] = {
    {"cup", cursor_address},          {"clear", clear_screen},       {"ed", clr_eos},
    {"el", clr_eol},                  {"ech", erase_chars},          {"sgr0", exit_attribute_mode},
    {"bold", enter_bold_mode},        {"blink", enter_blink_mode},   {"rev", enter_reverse_mode},
    {"civis", cursor_invisible},      {"cnorm", cursor_normal},      {"setaf", set_a_foreground},
    {"setab", set_a_background},      {"setf", set_foreground},      {"setb", set_background},
    {"smacs", enter_alt_charset_mode}, {"rmacs", exit_alt_charset_mode}, {"acsc", acs_chars},
    {"smkx", keypad_xmit},            {"rmkx", keypad_local},        {"enacs", ena_acs},
    {"bel", bell},
};
constexpr Standard kFlags[] = {
    {"am", auto_right_margin}, {"xenl", eat_newline_glitch}, {"bce", back_color_erase},
    {"hc", hard_copy},         {"gn", generic_type},
};
constexpr Standard kNumbers[] = {{"colors", max_colors}, {"cols", columns}, {"lines", lines}};

template <size_t N>
const Standard* standard(const Standard (&table)[N], const char* name) {
  for (const Standard& s : table)
    if (std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

// Where capability `name` is among the description's `count` of its kind:
// the standard ones in the order of `names` (null ended), then `extended`
// more, named from extendedNames[firstName] on. -1: the description has no
// such capability.
int indexOf(const char* name, const char* const* names, size_t count, int extended, int firstName) {
  const Description& d = description();
  for (int i = 0; i < extended; ++i)
    if (std::strcmp(d.table.data() + d.extendedNames[static_cast<size_t>(firstName + i)], name) == 0)
      return static_cast<int>(count) - extended + i;
  for (size_t i = 0; i + static_cast<size_t>(extended) < count && names[i]; ++i)
    if (std::strcmp(names[i], name) == 0) return static_cast<int>(i);
  return -1;
}

// The place of standard capability `place` among `count` of its kind with
// `extended` extended ones: -1 when the description holds fewer standard ones.
int standardIndex(size_t place, size_t count, int extended) {
  return place + static_cast<size_t>(extended) < count ? static_cast<int>(place) : -1;
}

// Where capability `name` is among the description's `count` of its kind:
// by its place when `table` names it, else by its name.
template <size_t N>
int capabilityIndex(const Standard (&table)[N], const char* name, const char* const* names, size_t count,
                    int extended, int firstName) {
  if (const Standard* known = standard(table, name)) return standardIndex(known->place, count, extended);
  return indexOf(name, names, count, extended, firstName);
}

const char* stringAt(size_t place) {
  const Description& d = description();
  int at = standardIndex(place, d.strings.size(), d.extendedStrings);
  return at < 0 ? nullptr : d.string(static_cast<size_t>(at));
}

// ncurses' own description of the terminal, copied: for a terminal whose
// file the program's search does not find.
void copyNcursesDescription(Description& d) {
  const TERMTYPE& t = *reinterpret_cast<const TERMTYPE*>(cur_term);
  d = Description{};
  auto keep = [&d](const char* s) {
    if (!s || s == reinterpret_cast<const char*>(-1)) return -1;
    int at = static_cast<int>(d.table.size());
    d.table.append(s).push_back('\0');
    return at;
  };
  for (int i = 0; i < t.num_Booleans; ++i) d.flags.push_back(t.Booleans[i] > 0 ? 1 : 0);
  for (int i = 0; i < t.num_Numbers; ++i) d.numbers.push_back(t.Numbers[i] < 0 ? -1 : t.Numbers[i]);
  for (int i = 0; i < t.num_Strings; ++i) d.strings.push_back(keep(t.Strings[i]));
  d.extendedFlags = t.ext_Booleans;
  d.extendedNumbers = t.ext_Numbers;
  d.extendedStrings = t.ext_Strings;
  for (int i = 0; i < t.ext_Booleans + t.ext_Numbers + t.ext_Strings; ++i) d.extendedNames.push_back(keep(t.ext_Names[i]));
}

}  // namespace

bool load(const char* term, int fd, std::string& error) {
  if (!term) term = std::getenv("TERM");
  if (!term || !*term) {
    error = "TERM is not set";
    return false;
  }
  // ncurses' copy of an earlier terminal's description is of no use now.
  if (cur_term) del_curterm(cur_term);
  terminalState.terminalType = term;
  terminalState.terminalFd = fd;
  Description& d = terminalState.description;
  if (!find(term, d)) {
    // Where the program does not look (another system's directories, a
    // hashed database), ncurses may.
    int status = 0;
    if (setupterm(const_cast<char*>(term), fd, &status) != 0) {
      d = Description{};
      error = status == -1 ? "no terminfo database found"
                           : "terminal type '" + std::string(term) + "' is not known or cannot be used";
      return false;
    }
    copyNcursesDescription(d);
  }
  if (flag("hc") || flag("gn")) {
    error = "terminal type '" + std::string(term) + "' is not known or cannot be used";
    return false;
  }
  if (string("cup").empty()) {
    error = "terminal type '" + std::string(term) + "' cannot move the cursor";
    return false;
  }
  return true;
}

std::string string(const char* name) {
  const Description& d = description();
  int at = capabilityIndex(kStrings, name, strnames, d.strings.size(), d.extendedStrings,
                           d.extendedFlags + d.extendedNumbers);
  const char* s = at < 0 ? nullptr : d.string(static_cast<size_t>(at));
  return s ? s : "";
}

int number(const char* name) {
  const Description& d = description();
  int at = capabilityIndex(kNumbers, name, numnames, d.numbers.size(), d.extendedNumbers, d.extendedFlags);
  return at < 0 ? -1 : d.numbers[static_cast<size_t>(at)];
}

bool flag(const char* name) {
  const Description& d = description();
  int at = capabilityIndex(kFlags, name, boolnames, d.flags.size(), d.extendedFlags, 0);
  return at >= 0 && d.flags[static_cast<size_t>(at)] > 0;
}

namespace {

// What tputs writes, collected.
int collect(int c) {
  terminalState.tputsOutput->push_back(static_cast<char>(c));
  return c;
}

// The string with its delays ($<...>) left out.
std::string withoutDelays(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    size_t end = s.compare(i, 2, "$<") == 0 ? s.find('>', i) : std::string::npos;
    if (end == std::string::npos) {
      out += s[i];
    } else {
      i = end;
    }
  }
  return out;
}

}  // namespace

std::string output(const std::string& s) {
  if (s.empty()) return {};
  // tputs changes nothing but the delays ($<...>) of a string. It works
  // them out from ncurses' own copy of the description (its speed and
  // padding), loaded only for a string that has them.
  if (s.find("$<") == std::string::npos) return s;
  int status = 0;
  if (!cur_term &&
      setupterm(const_cast<char*>(terminalState.terminalType.c_str()), terminalState.terminalFd, &status) != 0)
    return withoutDelays(s);
  std::string out;
  terminalState.tputsOutput = &out;
  tputs(s.c_str(), 1, collect);
  terminalState.tputsOutput = nullptr;
  return out;
}

std::string sequence(const char* name) { return output(string(name)); }

std::string expand(const std::string& templ, int p1, int p2) {
  if (templ.empty()) return {};
  // tiparm's result lies in a buffer that the next call may overwrite; output() copies it out at
  // once.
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
  const char* kbs = stringAt(key_backspace);
  if (kbs && kbs[0] && !kbs[1]) k.backspace = static_cast<uint8_t>(kbs[0]);
  k.strings.reserve(std::size(kCursorKeys) + std::size(kFunctionKeyStrings));  // made once, not grown
  for (const KeyCapability& cap : kCursorKeys)
    if (const char* bytes = stringAt(cap.place); bytes && *bytes) k.strings.push_back({bytes, cap.key});
  for (size_t block = 0; block < 5; ++block) {
    for (size_t i = 0; i < 12; ++i) {
      const char* bytes = stringAt(kFunctionKeyStrings[block * 12 + i]);
      if (bytes && *bytes) k.strings.push_back({bytes, namedKey(kFunctionKeys[i], kFunctionKeyBlocks[block])});
    }
  }
  return k;
}

}  // namespace terminal::terminfo
