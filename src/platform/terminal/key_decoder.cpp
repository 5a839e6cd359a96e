#include "platform/terminal/key_decoder.h"

#include <iterator>

#include "platform/pc/cp437.h"
#include "platform/terminal/mouse_report.h"
#include "platform/pc/utf8.h"

namespace terminal {

namespace {

constexpr char kEsc = 0x1B;

// Longest escape sequence waited for; longer unfinished input is not one.
constexpr size_t kMaxSequence = 64;  // xterm's device attributes take 36

// A length that marks input which cannot be a control sequence.
constexpr size_t kMalformed = static_cast<size_t>(-1);

// ---------------------------------------------------------------------------
// Key tables
// ---------------------------------------------------------------------------

// CSI n ~ (VT220, xterm, rxvt, Linux console) and what n names. rxvt and the
// Linux console send Shift-F3 .. Shift-F10 as F13 .. F20 (25 .. 34).
struct TildeKey {
  int code;       // n
  NamedKey key;
  bool shifted;   // Shift is part of the key
};

constexpr TildeKey kTildeKeys[] = {
    {1, NamedKey::Home, false},  {2, NamedKey::Ins, false},   {3, NamedKey::Del, false},
    {4, NamedKey::End, false},   {5, NamedKey::PgUp, false},  {6, NamedKey::PgDn, false},
    {7, NamedKey::Home, false},  {8, NamedKey::End, false},   // rxvt
    {11, NamedKey::F1, false},   {12, NamedKey::F2, false},   {13, NamedKey::F3, false},
    {14, NamedKey::F4, false},   {15, NamedKey::F5, false},   {17, NamedKey::F6, false},
    {18, NamedKey::F7, false},   {19, NamedKey::F8, false},   {20, NamedKey::F9, false},
    {21, NamedKey::F10, false},  {23, NamedKey::F11, false},  {24, NamedKey::F12, false},
    {25, NamedKey::F3, true},    {26, NamedKey::F4, true},    {28, NamedKey::F5, true},
    {29, NamedKey::F6, true},    {31, NamedKey::F7, true},    {32, NamedKey::F8, true},
    {33, NamedKey::F9, true},    {34, NamedKey::F10, true},
};

// CSI [1;m] X and SS3 [m] X: the final letter and its key.
struct LetterKey {
  char final;
  NamedKey key;
};

constexpr LetterKey kLetterKeys[] = {
    {'A', NamedKey::Up},   {'B', NamedKey::Down}, {'C', NamedKey::Right}, {'D', NamedKey::Left},
    {'H', NamedKey::Home}, {'F', NamedKey::End},  {'P', NamedKey::F1},    {'Q', NamedKey::F2},
    {'R', NamedKey::F3},   {'S', NamedKey::F4},
};

// rxvt: CSI a..d are Shift and SS3 a..d Ctrl with the cursor keys.
constexpr NamedKey kRxvtArrows[] = {NamedKey::Up, NamedKey::Down, NamedKey::Right,
                                    NamedKey::Left};

// Linux console: CSI [ A .. CSI [ E are F1 .. F5.
constexpr NamedKey kLinuxFunctionKeys[] = {NamedKey::F1, NamedKey::F2, NamedKey::F3,
                                           NamedKey::F4, NamedKey::F5};

// SS3 j .. y: the keypad in application mode, as the characters it types.
constexpr char kKeypadFirst = 'j';
constexpr char kKeypadChars[] = "*+,-./0123456789";

// The kitty keyboard protocol's own numbers (CSI n u) for the keypad keys
// that type no text, from KP_0 at kKittyKeypadFirst on: what each stands for
// on the PC, a character or a named key.
constexpr int kKittyKeypadFirst = 57399;
struct KittyKeypadKey {
  char32_t character;  // 0: a named key
  NamedKey key;
};
constexpr KittyKeypadKey kKittyKeypad[] = {
    {'0', {}}, {'1', {}}, {'2', {}}, {'3', {}}, {'4', {}}, {'5', {}}, {'6', {}},
    {'7', {}}, {'8', {}}, {'9', {}}, {'.', {}}, {'/', {}}, {'*', {}}, {'-', {}},
    {'+', {}}, {'\r', {}}, {'=', {}}, {',', {}},
    {0, NamedKey::Left}, {0, NamedKey::Right}, {0, NamedKey::Up}, {0, NamedKey::Down},
    {0, NamedKey::PgUp}, {0, NamedKey::PgDn}, {0, NamedKey::Home}, {0, NamedKey::End},
    {0, NamedKey::Ins}, {0, NamedKey::Del},
};

// ---------------------------------------------------------------------------
// Sequence syntax
// ---------------------------------------------------------------------------

// Length of the CSI or SS3 sequence at the start of `in` (Esc, then "[" or
// "O"): 0 while unfinished, kMalformed when the bytes cannot be one.
size_t controlSequenceLength(std::string_view in) {
  if (in[1] == '[') {
    if (in.size() < 3) return 0;
    if (in[2] == '[') return in.size() < 4 ? 0 : 4;  // Linux console: CSI [ A
    if (in[2] == 'O') {  // terminology: CSI O modifier P .. S, its Alt-F1 .. F4
      for (size_t i = 3; i < in.size(); ++i) {
        auto c = static_cast<unsigned char>(in[i]);
        if (c >= '0' && c <= '9') continue;
        if (c >= 'P' && c <= 'S' && i > 3) return i + 1;
        return 3;  // CSI O alone
      }
      return 0;
    }
    bool reply = in[2] == '?';  // a report, where "$" is an intermediate
    for (size_t i = 2; i < in.size(); ++i) {
      auto c = static_cast<unsigned char>(in[i]);
      if (c == '$' && !reply) return i + 1;       // rxvt's Shift form, CSI 2 $
      if (c >= 0x20 && c <= 0x3F) continue;       // parameters, intermediates
      if (c >= 0x40 && c <= 0x7E) return i + 1;   // final byte
      return kMalformed;
    }
    return 0;
  }
  for (size_t i = 2; i < in.size(); ++i) {  // SS3 [digits] final
    auto c = static_cast<unsigned char>(in[i]);
    if ((c >= '0' && c <= '9') || c == ';') continue;
    if (c >= 0x40 && c <= 0x7E) return i + 1;
    return kMalformed;
  }
  return 0;
}

// Parameters of a sequence body ("1;5", "27;5;13", "13:1;5:1"): the first
// sub-parameter of each, -1 where one is empty.
std::vector<int> parameters(std::string_view body) {
  std::vector<int> out;
  int value = -1;
  bool sub = false;
  for (char c : body) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF;
    }
  }
  out.push_back(value);
  return out;
}

// A typed character beyond ASCII. U+0080 .. U+00FF is how xterm's 8-bit
// input sends Meta with a key (Alt-a as 0x80 + 'a', U+00E1, or the byte E1
// in Latin-1): that key with Alt, since the program takes no text. Else its
// code page 437 byte (128-255; the glyphs of bytes below 32 are pictures of
// control keys, never typed).
DosKey typedCharacter(char32_t u) {
  if (u >= 0x80 && u <= 0xFF) {
    DosKey alt = altKey(u - 0x80);
    if (alt != kNoKey) return alt;
  }
  int b = cp437::fromUnicode(u);
  return b >= 0x80 ? b : kNoKey;
}

int parameter(const std::vector<int>& p, size_t i) { return i < p.size() ? p[i] : -1; }

// The modifiers of a parameter, with Alt added where an Esc came first.
Modifiers modifiers(int parameter, bool alt) {
  Modifiers m = xtermModifiers(parameter);
  m.alt = m.alt || alt;
  return m;
}

DosKey decodeTilde(const std::vector<int>& p, char final, bool alt, const KeyQuirks& quirks) {
  int code = parameter(p, 0);
  Modifiers mods = modifiers(parameter(p, 1), alt);
  if (code == 27 && final == '~' && p.size() >= 3)  // xterm modifyOtherKeys
    return characterKey(static_cast<char32_t>(parameter(p, 2)), mods);
  if (quirks.shiftF1IsF11 && (code == 23 || code == 24)) {  // Shift-F1 and Shift-F2
    mods.shift = true;
    code -= 12;
  }
  for (const TildeKey& t : kTildeKeys) {
    if (t.code != code) continue;
    if (final == '$' || final == '@') mods.shift = true;  // rxvt
    if (final == '^' || final == '@') mods.ctrl = true;
    if (t.shifted) mods.shift = true;
    return namedKey(t.key, mods);
  }
  return kNoKey;
}

// CSI code ; modifiers u: a character code, or one of the kitty keyboard
// protocol's numbers for a keypad key.
DosKey decodeCodePoint(int code, Modifiers mods) {
  if (code < 0) return kNoKey;
  int keypad = code - kKittyKeypadFirst;
  if (keypad >= 0 && keypad < static_cast<int>(std::size(kKittyKeypad))) {
    const KittyKeypadKey& k = kKittyKeypad[keypad];
    return k.character ? characterKey(k.character, mods) : namedKey(k.key, mods);
  }
  return characterKey(static_cast<char32_t>(code), mods);
}

DosKey decodeLetter(char final, Modifiers mods) {
  for (const LetterKey& l : kLetterKeys)
    if (l.final == final) return namedKey(l.key, mods);
  return kNoKey;
}

}  // namespace

// ---------------------------------------------------------------------------
// Control sequences
// ---------------------------------------------------------------------------

DosKey decodeControlSequence(std::string_view seq, bool alt, const KeyQuirks& quirks) {
  if (seq.size() < 3 || seq[0] != kEsc) return kNoKey;
  char final = seq.back();
  Modifiers esc{false, alt, false};  // what an Esc before the sequence adds
  if (seq[1] == '[' && seq[2] == '[') {  // Linux console F1 .. F5
    int i = final - 'A';
    return i >= 0 && i < 5 ? namedKey(kLinuxFunctionKeys[i], esc) : kNoKey;
  }
  if (seq[1] == '[' && seq[2] == 'O' && seq.size() > 4)  // terminology: CSI O 3 P, Alt-F1
    return decodeLetter(final, modifiers(parameters(seq.substr(3, seq.size() - 4)).back(), alt));
  std::string_view body = seq.substr(2, seq.size() - 3);
  if (!body.empty() && body[0] >= '<' && body[0] <= '?') return kNoKey;  // a report
  std::vector<int> p = parameters(body);

  if (seq[1] == 'O') {  // SS3, optionally with a modifier digit (ESC O 5 P)
    Modifiers mods = modifiers(p.back(), alt);
    if (final >= 'a' && final <= 'd')
      return namedKey(kRxvtArrows[final - 'a'], {false, alt, true});
    if (final == 'M') return characterKey('\r', esc);  // keypad Enter
    if (final == 'X') return characterKey('=', esc);
    if (final >= kKeypadFirst && final < kKeypadFirst + 16)
      return characterKey(static_cast<unsigned char>(kKeypadChars[final - kKeypadFirst]), esc);
    return decodeLetter(final, mods);
  }

  switch (final) {
    case '~': case '$': case '^': case '@':
      return decodeTilde(p, final, alt, quirks);
    case 'u':  // CSI key;modifiers u
      return decodeCodePoint(parameter(p, 0), modifiers(parameter(p, 1), alt));
    case 'Z':
      return characterKey('\t', {true, alt, false});
    case 'a': case 'b': case 'c': case 'd':
      return namedKey(kRxvtArrows[final - 'a'], {true, alt, false});
    default:
      return decodeLetter(final, modifiers(parameter(p, 1), alt));
  }
}

// ---------------------------------------------------------------------------
// The decoder
// ---------------------------------------------------------------------------

KeyDecoder::KeyDecoder(KeyboardSetup setup) : setup_(std::move(setup)) {}

std::vector<uint8_t> KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  return decode(false);
}

std::vector<uint8_t> KeyDecoder::flush() { return decode(true); }

bool KeyDecoder::pendingAnswer() const {
  if (!awaitingSelf_ || pending_.size() < 3 || pending_[0] != kEsc) return false;
  std::string_view start = std::string_view(pending_).substr(1, 2);
  return start == "[>" || start == "[?" || start == "P>";
}

std::vector<uint8_t> KeyDecoder::decode(bool final) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  while (pos < pending_.size()) {
    Step step = decodeOne(std::string_view(pending_).substr(pos), final);
    if (step.used == 0) break;
    appendDosKey(out, step.key);
    pos += step.used;
  }
  pending_.erase(0, pos);
  return out;
}

KeyDecoder::Step KeyDecoder::decodeOne(std::string_view in, bool final) {
  if (in[0] == kEsc) return decodeEscape(in, final);
  return decodeCharacter(in, final);
}

KeyDecoder::Step KeyDecoder::decodeEscape(std::string_view in, bool final) {
  if (in.size() == 1) return final ? Step{1, 27} : Step{0, kNoKey};
  char next = in[1];
  if (next == kEsc) return decodeAltSequence(in, final);

  if (next == '[') {
    // A terminal whose own key string is CSI M sends no X10 mouse reports.
    MouseMatch mouse = matchMouseReport(in, in.size() < 3 || in[2] != 'M' || lookupString("\033[M") == kNoKey);
    if (mouse.kind == MouseMatch::Kind::Unfinished) return final ? Step{in.size(), kNoKey} : Step{0, kNoKey};
    if (mouse.kind == MouseMatch::Kind::Report) {
      if (mouse.event) events_.push_back(*mouse.event);
      return {mouse.used, kNoKey};
    }
  }

  // Esc P > |: the terminal's version string, while one may come; Esc P
  // alone is Alt-P.
  if (next == 'P' && awaitingSelf_) {
    std::string_view after = in.substr(2, 2);
    if (after == ">|") return takeVersion(in, final);
    if (!final && std::string_view(">|").substr(0, after.size()) == after) return {0, kNoKey};
  }

  if (next == '[' || next == 'O') {
    size_t len = controlSequenceLength(in);
    if (len == 0 && in.size() > kMaxSequence) len = kMalformed;
    if (len == 0) {
      if (!final) return {0, kNoKey};
      // Nothing followed: Alt-[ or Alt-O, or the rest of a broken sequence.
      if (in.size() == 2) return {2, altKey(static_cast<unsigned char>(next))};
      noteUnknown(in);
      return {in.size(), kNoKey};
    }
    if (len == kMalformed) return {2, altKey(static_cast<unsigned char>(next))};
    std::string_view seq = in.substr(0, len);
    if (takeReply(seq)) return {len, kNoKey};
    DosKey key = decodeControlSequence(seq, false, setup_.quirks);
    if (key == kNoKey) key = lookupString(seq);
    if (key == kNoKey) noteUnknown(seq);
    return {len, key};
  }

  // Esc and a character: a key string of the terminal, else Alt.
  size_t best = 0;
  DosKey bestKey = kNoKey;
  for (const KeyString& s : setup_.strings) {
    if (s.bytes.size() < 2 || s.bytes[0] != kEsc || s.bytes[1] == '[' || s.bytes[1] == 'O') continue;
    if (in.substr(0, s.bytes.size()) == s.bytes) {
      if (s.bytes.size() > best) { best = s.bytes.size(); bestKey = s.key; }
    } else if (!final && in.size() < s.bytes.size() && s.bytes.compare(0, in.size(), in) == 0) {
      return {0, kNoKey};
    }
  }
  if (best > 0) return {best, bestKey};
  auto c = static_cast<unsigned char>(next);
  if (c >= 0x80) return {1, 27};
  DosKey key = altKey(c);
  return key == kNoKey ? Step{1, 27} : Step{2, key};
}

// Esc, Esc: the Esc key, or, when a whole CSI or SS3 sequence follows
// before the short wait is over, that key with Alt (rxvt sends Alt-F1 as
// Esc Esc [ 1 1 ~). As with Esc and a character, how the bytes were cut into
// reads does not matter.
KeyDecoder::Step KeyDecoder::decodeAltSequence(std::string_view in, bool final) const {
  constexpr Step kEscKey{1, 27};
  if (in.size() == 2) return final ? kEscKey : Step{0, kNoKey};
  if (in[2] != '[' && in[2] != 'O') return kEscKey;
  std::string_view rest = in.substr(1);
  size_t len = rest.size() < 3 ? 0 : controlSequenceLength(rest);
  if (len == 0 && rest.size() > kMaxSequence) len = kMalformed;
  if (len == 0) return final ? kEscKey : Step{0, kNoKey};
  if (len == kMalformed) return kEscKey;
  DosKey key = decodeControlSequence(rest.substr(0, len), true, setup_.quirks);
  return key == kNoKey ? kEscKey : Step{len + 1, key};
}

// Esc P > | text Esc \ (XTVERSION's answer) at the start of `in`: its
// text noted. Used 0 while unfinished.
KeyDecoder::Step KeyDecoder::takeVersion(std::string_view in, bool final) {
  constexpr size_t kMaxVersion = 128;
  size_t end = in.find("\033\\", 4);
  if (end == std::string_view::npos) {
    if (final || in.size() > kMaxVersion) return {in.size(), kNoKey};  // broken: dropped
    return {0, kNoKey};
  }
  replies_.self.version = std::string(in.substr(4, end - 4));
  return {end + 2, kNoKey};
}

// A terminal's answer to a query: notes what it says. True when `sequence`
// is one.
bool KeyDecoder::takeReply(std::string_view seq) {
  if (seq.size() >= 4 && seq[1] == '[' && seq[2] == '>' && seq.back() == 'c') {
    replies_.self.attributes = std::string(seq.substr(3, seq.size() - 4));  // DA2
    return true;
  }
  if (seq.size() < 4 || seq[1] != '[' || seq[2] != '?') return false;
  char final = seq.back();
  std::string_view body = seq.substr(3, seq.size() - 4);
  if (final == 'c') {  // DA1: the last answer to the start-up queries
    if (awaitingSelf_) replies_.self.answered = true;
    awaitingSelf_ = false;
    return true;
  }
  if (final == 'u') {  // CSI ? flags u: the kitty keyboard protocol is there
    replies_.kittyKeyboard = true;
    return true;
  }
  if (final == 'y' && body.size() >= 1 && body.back() == '$') {  // DECRPM
    std::vector<int> p = parameters(body.substr(0, body.size() - 1));
    int state = parameter(p, 1);  // 1 set, 2 reset, 3 always set, 4 always reset
    if (parameter(p, 0) == 2026 && (state == 1 || state == 2)) replies_.syncOutput = true;
    if (parameter(p, 0) == 1036 && (state == 1 || state == 3)) replies_.metaEscapeSet = true;
    if (parameter(p, 0) == 1036 && state == 2) replies_.metaEscapeReset = true;
    return true;
  }
  return false;
}

KeyDecoder::Step KeyDecoder::decodeCharacter(std::string_view in, bool final) {
  auto b = static_cast<unsigned char>(in[0]);
  // Between the secondary and primary device attributes: the answerback.
  if (awaitingSelf_ && !replies_.self.attributes.empty() && b >= 0x20 && b < 0x7F) {
    if (replies_.self.answerback.size() < 64) replies_.self.answerback.push_back(static_cast<char>(b));
    return {1, kNoKey};
  }
  if (b == 0) return {1, characterKey(0, {})};  // Ctrl-@, Ctrl-Space: PC Ctrl-2
  if (b == setup_.backspace) return {1, 8};
  if (b == 8 || b == 127) return {1, 127};   // the other one: Ctrl-Backspace
  if (b < 0x80) return {1, b};
  if (!setup_.utf8) {
    return {1, typedCharacter(b)};  // Latin-1: the byte is the code point
  }
  utf8::Decoded d = utf8::decode(in);
  switch (d.status) {
    case utf8::Decoded::Status::ok:
      return {d.size, typedCharacter(d.code)};
    case utf8::Decoded::Status::truncated:  // the rest may come with the next read
      return final ? Step{d.size, kNoKey} : Step{0, kNoKey};
    case utf8::Decoded::Status::malformed:
      break;
  }
  return {d.size, kNoKey};
}

void KeyDecoder::noteUnknown(std::string_view seq) const {
  // Reports (CSI < = > ? ...) answer the program's own questions: not keys.
  if (seq.size() > 2 && seq[1] == '[' && seq[2] >= '<' && seq[2] <= '?') return;
  pc::InputEvent e;
  e.kind = pc::InputEvent::Kind::Unknown;
  e.bytes = std::string(seq);
  events_.push_back(std::move(e));
}

std::vector<pc::InputEvent> KeyDecoder::takeEvents() {
  std::vector<pc::InputEvent> out;
  out.swap(events_);
  return out;
}

DosKey KeyDecoder::lookupString(std::string_view sequence) const {
  for (const KeyString& s : setup_.strings)
    if (s.bytes == sequence) return s.key;
  return kNoKey;
}

}  // namespace terminal
