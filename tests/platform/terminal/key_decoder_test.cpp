#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/terminal/terminfo.h"

using namespace std::literals;
using terminal::KeyDecoder;
using terminal::KeyboardSetup;

namespace {

using Bytes = std::vector<uint8_t>;

// DOS key bytes: an ordinary key, and an extended key (0, then the scan code).
Bytes K(int ch) { return {static_cast<uint8_t>(ch)}; }
// The pair is one key: 0 announces that a scan code follows, so {0, 72} is Up and not a NUL and an
// 'H'.
Bytes E(int scan) { return {0, static_cast<uint8_t>(scan)}; }

// One key press and its expected result. The number after the semicolon in xterm's forms is 1 plus
// Shift 1, Alt 2 and Ctrl 4, so "1;5P" is Ctrl-F1. Kitty adds 64 for Caps Lock and 128 for Num
// Lock, which must not matter: 133 is 1 + 128 + 4, plain Ctrl.
struct KeyCase {
  const char* name;     // the key (tmux's name where the bytes come from tmux)
  // The sv suffix keeps NUL bytes: "\0"sv has length 1, where a plain C string would count as
  // empty.
  std::string_view bytes;
  // Empty when the input has to vanish without a key. With several modifiers Alt wins over Ctrl
  // and Ctrl over Shift: Ctrl-Alt-F1 gives 104 like Alt-F1, Ctrl-Shift-F1 gives 94 like Ctrl-F1.
  Bytes dos;
};

// Bytes from tmux 3.3 (plain, in keypad mode and with extended keys), the
// Linux console, rxvt and xterm's other forms, each with its DOS key bytes.
const KeyCase kKeys[] = {
      {"F1", "\033OP"sv, E(59)},
      {"S-F1", "\033[1;2P"sv, E(84)},
      {"C-F1", "\033[1;5P"sv, E(94)},
      {"M-F1", "\033[1;3P"sv, E(104)},
      {"F2", "\033OQ"sv, E(60)},
      {"S-F2", "\033[1;2Q"sv, E(85)},
      {"C-F2", "\033[1;5Q"sv, E(95)},
      {"M-F2", "\033[1;3Q"sv, E(105)},
      {"F3", "\033OR"sv, E(61)},
      {"S-F3", "\033[1;2R"sv, E(86)},
      {"C-F3", "\033[1;5R"sv, E(96)},
      {"M-F3", "\033[1;3R"sv, E(106)},
      {"F4", "\033OS"sv, E(62)},
      {"S-F4", "\033[1;2S"sv, E(87)},
      {"C-F4", "\033[1;5S"sv, E(97)},
      {"M-F4", "\033[1;3S"sv, E(107)},
      {"F5", "\033[15~"sv, E(63)},
      {"S-F5", "\033[15;2~"sv, E(88)},
      {"C-F5", "\033[15;5~"sv, E(98)},
      {"M-F5", "\033[15;3~"sv, E(108)},
      {"F6", "\033[17~"sv, E(64)},
      {"S-F6", "\033[17;2~"sv, E(89)},
      {"C-F6", "\033[17;5~"sv, E(99)},
      {"M-F6", "\033[17;3~"sv, E(109)},
      {"F7", "\033[18~"sv, E(65)},
      {"S-F7", "\033[18;2~"sv, E(90)},
      {"C-F7", "\033[18;5~"sv, E(100)},
      {"M-F7", "\033[18;3~"sv, E(110)},
      {"F8", "\033[19~"sv, E(66)},
      {"S-F8", "\033[19;2~"sv, E(91)},
      {"C-F8", "\033[19;5~"sv, E(101)},
      {"M-F8", "\033[19;3~"sv, E(111)},
      {"F9", "\033[20~"sv, E(67)},
      {"S-F9", "\033[20;2~"sv, E(92)},
      {"C-F9", "\033[20;5~"sv, E(102)},
      {"M-F9", "\033[20;3~"sv, E(112)},
      {"F10", "\033[21~"sv, E(68)},
      {"S-F10", "\033[21;2~"sv, E(93)},
      {"C-F10", "\033[21;5~"sv, E(103)},
      {"M-F10", "\033[21;3~"sv, E(113)},
      {"F11", "\033[23~"sv, E(133)},
      {"F12", "\033[24~"sv, E(134)},
      {"C-S-F1", "\033[1;6P"sv, E(94)},
      {"M-S-F1", "\033[1;4P"sv, E(104)},
      {"C-M-F1", "\033[1;7P"sv, E(104)},
      {"M-a", "\033a"sv, E(30)},
      {"M-A", "\033A"sv, E(30)},
      {"M-b", "\033b"sv, E(48)},
      {"M-B", "\033B"sv, E(48)},
      {"M-c", "\033c"sv, E(46)},
      {"M-C", "\033C"sv, E(46)},
      {"M-d", "\033d"sv, E(32)},
      {"M-D", "\033D"sv, E(32)},
      {"M-e", "\033e"sv, E(18)},
      {"M-E", "\033E"sv, E(18)},
      {"M-f", "\033f"sv, E(33)},
      {"M-F", "\033F"sv, E(33)},
      {"M-g", "\033g"sv, E(34)},
      {"M-G", "\033G"sv, E(34)},
      {"M-h", "\033h"sv, E(35)},
      {"M-H", "\033H"sv, E(35)},
      {"M-i", "\033i"sv, E(23)},
      {"M-I", "\033I"sv, E(23)},
      {"M-j", "\033j"sv, E(36)},
      {"M-J", "\033J"sv, E(36)},
      {"M-k", "\033k"sv, E(37)},
      {"M-K", "\033K"sv, E(37)},
      {"M-l", "\033l"sv, E(38)},
      {"M-L", "\033L"sv, E(38)},
      {"M-m", "\033m"sv, E(50)},
      {"M-M", "\033M"sv, E(50)},
      {"M-n", "\033n"sv, E(49)},
      {"M-N", "\033N"sv, E(49)},
      {"M-o", "\033o"sv, E(24)},
      {"M-p", "\033p"sv, E(25)},
      {"M-P", "\033P"sv, E(25)},
      {"M-q", "\033q"sv, E(16)},
      {"M-Q", "\033Q"sv, E(16)},
      {"M-r", "\033r"sv, E(19)},
      {"M-R", "\033R"sv, E(19)},
      {"M-s", "\033s"sv, E(31)},
      {"M-S", "\033S"sv, E(31)},
      {"M-t", "\033t"sv, E(20)},
      {"M-T", "\033T"sv, E(20)},
      {"M-u", "\033u"sv, E(22)},
      {"M-U", "\033U"sv, E(22)},
      {"M-v", "\033v"sv, E(47)},
      {"M-V", "\033V"sv, E(47)},
      {"M-w", "\033w"sv, E(17)},
      {"M-W", "\033W"sv, E(17)},
      {"M-x", "\033x"sv, E(45)},
      {"M-X", "\033X"sv, E(45)},
      {"M-y", "\033y"sv, E(21)},
      {"M-Y", "\033Y"sv, E(21)},
      {"M-z", "\033z"sv, E(44)},
      {"M-Z", "\033Z"sv, E(44)},
      {"M-0", "\0330"sv, E(129)},
      {"M-1", "\0331"sv, E(120)},
      {"M-2", "\0332"sv, E(121)},
      {"M-3", "\0333"sv, E(122)},
      {"M-4", "\0334"sv, E(123)},
      {"M-5", "\0335"sv, E(124)},
      {"M-6", "\0336"sv, E(125)},
      {"M-7", "\0337"sv, E(126)},
      {"M-8", "\0338"sv, E(127)},
      {"M-9", "\0339"sv, E(128)},
      {"M--", "\033-"sv, E(130)},
      {"M-=", "\033="sv, E(131)},
      {"C-a", "\001"sv, K(1)},
      {"C-b", "\002"sv, K(2)},
      {"C-c", "\003"sv, K(3)},
      {"C-d", "\004"sv, K(4)},
      {"C-e", "\005"sv, K(5)},
      {"C-f", "\006"sv, K(6)},
      {"C-g", "\007"sv, K(7)},
      {"C-i", "\011"sv, K(9)},
      {"C-j", "\012"sv, K(10)},
      {"C-k", "\013"sv, K(11)},
      {"C-l", "\014"sv, K(12)},
      {"C-m", "\015"sv, K(13)},
      {"C-n", "\016"sv, K(14)},
      {"C-o", "\017"sv, K(15)},
      {"C-p", "\020"sv, K(16)},
      {"C-q", "\021"sv, K(17)},
      {"C-r", "\022"sv, K(18)},
      {"C-s", "\023"sv, K(19)},
      {"C-t", "\024"sv, K(20)},
      {"C-u", "\025"sv, K(21)},
      {"C-v", "\026"sv, K(22)},
      {"C-w", "\027"sv, K(23)},
      {"C-x", "\030"sv, K(24)},
      {"C-y", "\031"sv, K(25)},
      {"C-z", "\032"sv, K(26)},
      {"C-h", "\010"sv, K(127)},
      {"C-\\", "\034"sv, K(28)},
      {"C-]", "\035"sv, K(29)},
      {"C-@", "\0"sv, E(3)},
      {"C-Space", "\0"sv, E(3)},
      {"C-^", "\036"sv, K(30)},
      {"C-_", "\037"sv, K(31)},
      {"BTab", "\033[Z"sv, E(15)},
      {"Tab", "\011"sv, K(9)},
      {"Enter", "\015"sv, K(13)},
      {"BSpace", "\177"sv, K(8)},
      {"Space", " "sv, K(32)},
      {"Up", "\033[A"sv, E(72)},
      {"Down", "\033[B"sv, E(80)},
      {"Left", "\033[D"sv, E(75)},
      {"Right", "\033[C"sv, E(77)},
      {"Home", "\033[1~"sv, E(71)},
      {"End", "\033[4~"sv, E(79)},
      {"PPage", "\033[5~"sv, E(73)},
      {"NPage", "\033[6~"sv, E(81)},
      {"IC", "\033[2~"sv, E(82)},
      {"DC", "\033[3~"sv, E(83)},
      {"C-Up", "\033[1;5A"sv, E(141)},
      {"C-Left", "\033[1;5D"sv, E(115)},
      {"C-Right", "\033[1;5C"sv, E(116)},
      {"C-Home", "\033[1;5H"sv, E(119)},
      {"C-End", "\033[1;5F"sv, E(117)},
      {"C-PPage", "\033[5;5~"sv, E(132)},
      {"C-NPage", "\033[6;5~"sv, E(118)},
      {"C-DC", "\033[3;5~"sv, E(147)},
      {"S-Up", "\033[1;2A"sv, E(72)},
      {"M-Up", "\033[1;3A"sv, E(152)},
      {"S-Left", "\033[1;2D"sv, E(75)},
      {"M-Right", "\033[1;3C"sv, E(157)},
      {"S-Home", "\033[1;2H"sv, E(71)},
      {"M-Home", "\033[1;3H"sv, E(151)},
      {"M-PPage", "\033[5;3~"sv, E(153)},
      {"S-NPage", "\033[6;2~"sv, E(81)},
      {"S-IC", "\033[2;2~"sv, E(82)},
      {"a", "a"sv, K(97)},
      {"A", "A"sv, K(65)},
      {"0", "0"sv, K(48)},
      {"-", "-"sv, K(45)},
      {"=", "="sv, K(61)},
      {"\\", "\\"sv, K(92)},
      {"M-Enter", "\033\015"sv, E(28)},
      {"M-Tab", "\033\011"sv, E(165)},
      {"M-BSpace", "\033\177"sv, E(14)},
      {"C-2 (extended keys)", "\033[50;5u"sv, E(3)},
      {"C-6 (extended keys)", "\033[54;5u"sv, K(30)},
      {"C-- (extended keys)", "\033[45;5u"sv, K(31)},
      {"C-Enter (extended keys)", "\033[13;5u"sv, K(10)},
      {"C-BSpace (extended keys)", "\033[127;5u"sv, K(127)},
      {"S-Tab (extended keys)", "\033[9;2u"sv, E(15)},
      {"C-S-a (extended keys)", "\033[65;6u"sv, K(1)},
      {"S-Enter (extended keys)", "\033[13;2u"sv, K(13)},
      {"C-/ (extended keys)", "\033[47;5u"sv, K(31)},
      {"Up (keypad mode)", "\033OA"sv, E(72)},
      {"Down (keypad mode)", "\033OB"sv, E(80)},
      {"Left (keypad mode)", "\033OD"sv, E(75)},
      {"Right (keypad mode)", "\033OC"sv, E(77)},
      // Home and End as other terminals send them
      {"Home (CSI H)", "\033[H"sv, E(71)},
      {"End (CSI F)", "\033[F"sv, E(79)},
      {"Home (SS3 H)", "\033OH"sv, E(71)},
      {"End (SS3 F)", "\033OF"sv, E(79)},
      {"Home (rxvt)", "\033[7~"sv, E(71)},
      {"End (rxvt)", "\033[8~"sv, E(79)},
      // Linux console
      {"F1 (linux)", "\033[[A"sv, E(59)},
      {"F2 (linux)", "\033[[B"sv, E(60)},
      {"F3 (linux)", "\033[[C"sv, E(61)},
      {"F4 (linux)", "\033[[D"sv, E(62)},
      {"F5 (linux)", "\033[[E"sv, E(63)},
      {"S-F3 (linux, rxvt: F13)", "\033[25~"sv, E(86)},
      {"S-F10 (linux, rxvt: F20)", "\033[34~"sv, E(93)},
      {"C-F1 (rxvt)", "\033[11^"sv, E(94)},
      {"S-Up (rxvt)", "\033[a"sv, E(72)},
      {"C-Up (rxvt)", "\033Oa"sv, E(141)},
      // F11 and F12 with modifiers, the old xterm SS3 modifier form
      {"S-F11", "\033[23;2~"sv, E(135)},
      {"M-F12", "\033[24;3~"sv, E(140)},
      {"C-F1 (SS3 5 P)", "\033O5P"sv, E(94)},
      // xterm modifyOtherKeys
      {"C-Enter (modifyOtherKeys)", "\033[27;5;13~"sv, K(10)},
      {"C-BSpace (modifyOtherKeys)", "\033[27;5;127~"sv, K(127)},
      {"C-2 (modifyOtherKeys)", "\033[27;5;50~"sv, E(3)},
      {"C-6 (modifyOtherKeys)", "\033[27;5;54~"sv, K(30)},
      {"C-- (modifyOtherKeys)", "\033[27;5;45~"sv, K(31)},
      {"M-a (modifyOtherKeys)", "\033[27;3;97~"sv, E(30)},
      {"S-Tab (modifyOtherKeys)", "\033[27;2;9~"sv, E(15)},
      {"M-x (CSI u)", "\033[120;3u"sv, E(45)},
      {"Escape (CSI u)", "\033[27u"sv, K(27)},
      // keypad in application mode
      {"KPEnter (keypad mode)", "\033OM"sv, K(13)},
      {"KP5 (keypad mode)", "\033Ou"sv, K('5')},
      // xterm's 8-bit input: Meta sets the eighth bit, sent as UTF-8
      {"M-a (8-bit)", "\xc3\xa1"sv, E(30)},
      {"M-A (8-bit)", "\xc3\x81"sv, E(30)},
      {"M-x (8-bit)", "\xc3\xb8"sv, E(45)},
      {"M-0 (8-bit)", "\xc2\xb0"sv, E(129)},
      {"M-- (8-bit)", "\xc2\xad"sv, E(130)},
      {"M-= (8-bit)", "\xc2\xbd"sv, E(131)},
      {"M-# (8-bit), the key of 3", "\xc2\xa3"sv, E(122)},
      {"M-Enter (8-bit)", "\xc2\x8d"sv, E(28)},
      // Esc before a whole sequence: that key with Alt (rxvt's Alt forms)
      {"M-F1 (rxvt)", "\033\033[11~"sv, E(104)},
      {"M-F10 (rxvt)", "\033\033[21~"sv, E(113)},
      {"M-C-F1 (rxvt)", "\033\033[11^"sv, E(104)},
      {"M-S-F3 (rxvt)", "\033\033[25~"sv, E(106)},
      {"M-F1 (Esc, SS3)", "\033\033OP"sv, E(104)},
      {"M-Up (Esc, CSI)", "\033\033[A"sv, E(152)},
      {"M-Up (Esc, SS3)", "\033\033OA"sv, E(152)},
      {"M-C-Up (rxvt)", "\033\033Oa"sv, E(152)},
      {"M-PPage (Esc)", "\033\033[5~"sv, E(153)},
      {"M-BTab (Esc)", "\033\033[Z"sv, E(165)},
      {"M-F1 (Esc, linux)", "\033\033[[A"sv, E(104)},
      // the kitty keyboard protocol (flag 1, disambiguate)
      {"C-a (kitty)", "\033[97;5u"sv, K(1)},
      {"C-S-z (kitty)", "\033[122;6u"sv, K(26)},
      {"M-a (kitty)", "\033[97;3u"sv, E(30)},
      {"M-S-a (kitty)", "\033[97;4u"sv, E(30)},
      {"M-= (kitty)", "\033[61;3u"sv, E(131)},
      {"C-Space (kitty)", "\033[32;5u"sv, E(3)},
      {"C-\\ (kitty)", "\033[92;5u"sv, K(28)},
      {"C-] (kitty)", "\033[93;5u"sv, K(29)},
      {"C-2 with Num Lock (kitty)", "\033[50;133u"sv, E(3)},
      {"C-- with Caps Lock (kitty)", "\033[45;69u"sv, K(31)},
      {"M-Escape (kitty)", "\033[27;3u"sv, E(1)},
      {"F3 (kitty)", "\033[13~"sv, E(61)},
      {"C-F3 (kitty)", "\033[13;5~"sv, E(96)},
      {"KPEnter (kitty)", "\033[57414u"sv, K(13)},
      {"KP5 (kitty)", "\033[57404u"sv, K('5')},
      {"C-KPUp (kitty)", "\033[57419;5u"sv, E(141)},
      {"KPDelete (kitty)", "\033[57426u"sv, E(83)},
      // characters beyond ASCII and Latin-1 become code page 437
      {"alpha", "\xce\xb1"sv, K(0xE0)},
      {"smiley (a picture of Ctrl-A, never typed)", "\xe2\x98\xba"sv, {}},
      // what no PC key gives is dropped whole
      {"unknown CSI", "\033[99;5X"sv, {}},
      {"C-1 (extended keys)", "\033[49;5u"sv, {}},
      {"focus report", "\033[?1004h"sv, {}},
};

// Decodes one read and decides what is left, as after the short wait.
Bytes decodeAll(KeyDecoder& d, std::string_view bytes) {
  // Has to come before flush, which would otherwise decide only what earlier calls had left. The
  // decoder is passed by reference, so its replies and settings carry over between calls, but no
  // undecided bytes do.
  Bytes out = d.feed(bytes);
  Bytes rest = d.flush();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

TEST(KeyDecoderTest, DecodesEveryKeyAtOnce) {
  for (const KeyCase& k : kKeys) {
    SCOPED_TRACE(k.name);
    // A new decoder for each key, so that a rest left by one cannot spoil the next.
    KeyDecoder d;
    // Only feed, without flush: a complete sequence must not have to wait. Alt-Shift-O and Alt-[
    // are absent from the table for this reason, since "\033O" and "\033[" also begin longer
    // sequences.
    EXPECT_EQ(d.feed(k.bytes), k.dos);
    // Holds for the dropped sequences too; one that gives no key must still be consumed to its
    // end.
    EXPECT_FALSE(d.pending());
  }
}

// With the whole table in one read, a sequence that takes a byte too few or too many shifts
// everything after it. No entry is a bare Esc byte, which would join the next key as Alt.
TEST(KeyDecoderTest, SeveralKeysInOneRead) {
  KeyDecoder d;
  Bytes want;
  // Appending a string_view copies by length, so the NUL of Ctrl-@ survives.
  std::string all;
  for (const KeyCase& k : kKeys) {
    all += k.bytes;
    want.insert(want.end(), k.dos.begin(), k.dos.end());
  }
  EXPECT_EQ(d.feed(all), want);
  // Five keys in eight bytes: a, Up as 0 72, F1 as 0 59, Alt-X as 0 45, and Enter as 13.
  EXPECT_EQ(d.feed("a\033[A\033OP\033x\r"), (Bytes{'a', 0, 72, 0, 59, 0, 45, 13}));
}

TEST(KeyDecoderTest, SplitSequenceIsCompletedByTheNextRead) {
  KeyDecoder d;
  // The x is certain and comes out at once; only the started sequence is held back.
  EXPECT_EQ(d.feed("x\033[1;"), K('x'));
  EXPECT_TRUE(d.pending());
  // Joined with the rest this reads "\033[1;5P", Ctrl-F1, and the y after it is a key of its own.
  EXPECT_EQ(d.feed("5Py"), (Bytes{0, 94, 'y'}));
  EXPECT_EQ(d.feed("\033"), Bytes{});
  // The Esc from the read before must not have been given out as a key, or this would be five
  // ordinary keys.
  EXPECT_EQ(d.feed("[24~"), E(134));
  EXPECT_EQ(d.feed("\xe2\x95"), Bytes{});  // half of "╔"
  // The third byte completes U+2554, which is byte 0xC9 in code page 437. Characters are held back
  // across reads just as sequences are.
  EXPECT_EQ(d.feed("\x94"), K(0xC9));
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoderTest, LoneEscIsDecidedWhenNothingFollows) {
  struct Case {
    std::string_view bytes;
    Bytes atOnce;     // decoded as the bytes arrive
    Bytes afterWait;  // decided when nothing followed
  };
  // What flush makes of a rest depends on how far it got. Esc with one more character can still be
  // an Alt key, so "\033[" becomes Alt-[ with scan code 26. Once a parameter has followed, as in
  // "\033[1;", no key fits and the bytes go; an Esc in front of such a fragment still counts as a
  // key press.
  const Case cases[] = {
      {"\033"sv, {}, K(27)},
      {"\033\033"sv, {}, (Bytes{27, 27})},  // Esc twice, or Alt and a sequence
      {"\033\033[1"sv, {}, (Bytes{27})},     // Esc, then a sequence cut short
      {"\033O"sv, {}, E(24)},         // Alt-Shift-O
      {"\033["sv, {}, E(26)},         // Alt-[
      {"\033[1;"sv, {}, {}},          // a sequence cut short is dropped
  };
  for (const Case& c : cases) {
    // PrintToString shows the control bytes as escapes, so that a failure message stays readable.
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyDecoder d;
    EXPECT_EQ(d.feed(c.bytes), c.atOnce);
    // The caller learns from this that it has to wait a short time and then call flush.
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(d.flush(), c.afterWait);
    // After flush the decoder starts afresh, whether the rest gave keys or was dropped.
    EXPECT_FALSE(d.pending());
  }
  KeyDecoder d;
  // Esc and NUL make no Alt key, so both come out of feed at once, without a flush. The sv suffix
  // is needed here to pass the NUL.
  EXPECT_EQ(d.feed("\033\0"sv), (Bytes{27, 0, 3}));  // Esc, then Ctrl-2
  EXPECT_EQ(d.feed("\033s"), E(31));                 // Alt-S, not Esc then s
}

TEST(KeyDecoderTest, UsesTheTerminalsOwnKeyStrings) {
  KeyboardSetup setup;
  // The byte named here gives the DOS Backspace, 8, and the other of the pair 8 and 127 gives
  // Ctrl-Backspace, 127. The default is the reverse: in the table "\177" gives 8 and "\010" gives
  // 127.
  setup.backspace = 8;  // a terminal whose Backspace sends ^H
  // Pairs of the bytes a terminal sends and the key they stand for; extended() builds the key from
  // a scan code.
  setup.strings = {
      {"\033[M", terminal::extended(59)},    // F1 of a console the built-in forms do not know
      {"\033\t", terminal::extended(15)},    // the Linux console's Shift-Tab
      {"\033[25~", terminal::extended(84)},  // kf13, which the console sends for Shift-F3
  };
  KeyDecoder d(setup);
  EXPECT_EQ(decodeAll(d, "\033[M"), E(59));
  // Without the entry in setup.strings these bytes are Alt-Tab, 165, as in the table; the
  // terminal's own string takes precedence over Esc read as Alt.
  EXPECT_EQ(decodeAll(d, "\033\t"), E(15));
  // The entry says 84, Shift-F1, but the built-in meaning of this sequence is Shift-F3, 86.
  EXPECT_EQ(decodeAll(d, "\033[25~"), E(86));  // the known form wins
  EXPECT_EQ(decodeAll(d, "\010"), K(8));
  EXPECT_EQ(decodeAll(d, "\177"), K(127));
  // A terminal's own strings can be split between reads too, so their first bytes are held back
  // like those of the built-in forms.
  EXPECT_EQ(d.feed("\033"), Bytes{});          // may be the start of Esc Tab
  EXPECT_EQ(d.feed("\t"), E(15));
}

TEST(KeyDecoderTest, Latin1TerminalCharacters) {
  KeyboardSetup setup;
  // Each byte is now a character by itself, and Meta is its top bit. 0xE9 less 0x80 is 0x69, the
  // letter i, giving Alt-I (23); 0xA3 leads to '#', on the key of 3 (122); 0x85 leads to Ctrl-E,
  // where Alt wins (18); 0xA0 leads to a plain space. As UTF-8, 0xE9 would instead begin a
  // character of three bytes.
  setup.utf8 = false;
  KeyDecoder d(setup);
  // 8-bit Meta: Alt-i, Alt-#, Ctrl-Alt-e, Alt-Space (a PC gives Space)
  EXPECT_EQ(decodeAll(d, "\xe9\xa3\x85\xa0"), (Bytes{0, 23, 0, 122, 0, 18, ' '}));
}

TEST(KeyDecoderTest, ReadsTheKeyStringsOfTheTerminalsDescription) {
  std::string error;
  FILE* null = std::fopen("/dev/null", "w");
  ASSERT_TRUE(terminal::terminfo::load("linux", fileno(null), error)) << error;
  std::fclose(null);
  KeyDecoder d(terminal::terminfo::keyboard(true));
  EXPECT_EQ(decodeAll(d, "\033\t"), E(15));  // the console's Shift-Tab (kcbt)
  EXPECT_EQ(decodeAll(d, "\033[[A\033[25~\177"), (Bytes{0, 59, 0, 86, 8}));
}

TEST(KeyDecoderTest, EscBeforeASequenceSplitByTheReads) {
  KeyDecoder d;
  // Not yet a key: what comes next decides whether this is Esc, Alt or the start of a sequence.
  EXPECT_EQ(d.feed("\033"), Bytes{});
  // Together the reads form "\033\033[A". The first Esc turns into Alt because a whole sequence
  // follows it.
  EXPECT_EQ(d.feed("\033[A"), E(152));  // within the short wait: Alt-Up
  EXPECT_EQ(d.feed("\033\033"), Bytes{});
  // Here the cut falls after the second Esc; the joined bytes are "\033\033[11~", Alt-F1.
  EXPECT_EQ(d.feed("[11~"), E(104));  // one key split by the reads
  // A letter is no sequence, so the first Esc stands alone and the second one makes Alt-X.
  EXPECT_EQ(d.feed("\033\033x"), (Bytes{27, 0, 45}));  // Esc, then Alt-X
  EXPECT_FALSE(d.pending());
}

// rxvt and the Linux console send Shift-F1 and Shift-F2 as F11 and F12.
TEST(KeyDecoderTest, F11AndF12AreShiftF1AndShiftF2WhereTheTerminalSaysSo) {
  const KeyCase cases[] = {
      {"S-F1", "\033[23~"sv, E(84)},
      {"S-F2", "\033[24~"sv, E(85)},
      {"S-F1 with Shift (F11's Shift form)", "\033[23$"sv, E(84)},
      {"C-S-F2", "\033[24^"sv, E(95)},
      {"M-S-F1", "\033\033[23~"sv, E(104)},
      {"F3 stays", "\033[13~"sv, E(61)},
  };
  KeyboardSetup setup;
  setup.quirks.shiftF1IsF11 = true;
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.name);
    KeyDecoder d(setup);
    EXPECT_EQ(decodeAll(d, k.bytes), k.dos);
  }
  KeyDecoder other;
  EXPECT_EQ(decodeAll(other, "\033[23~"), E(133));  // elsewhere F11
}

// pterm (its Shift-F1 and Shift-F2 are F11's and F12's bytes) and
// terminology (Alt-F1 .. Alt-F4 as CSI O 3 P .. S), as each sends them at
// its defaults.
TEST(KeyDecoderTest, PtermAndTerminologyKeys) {
  struct TerminalKey {
    bool pterm;  // else terminology
    KeyCase key;
  };
  const TerminalKey cases[] = {
      {true, {"F1", "\033[11~"sv, E(59)}},
      {true, {"S-F1", "\033[23~"sv, E(84)}},
      {true, {"S-F2", "\033[24~"sv, E(85)}},
      {true, {"S-F3", "\033[25~"sv, E(86)}},
      {true, {"M-F1", "\033\033[11~"sv, E(104)}},
      {true, {"M-S-F2", "\033\033[24~"sv, E(105)}},
      {false, {"M-F1", "\033[O3P"sv, E(104)}},
      {false, {"M-F2", "\033[O3Q"sv, E(105)}},
      {false, {"M-F3", "\033[O3R"sv, E(106)}},
      {false, {"M-F4", "\033[O3S"sv, E(107)}},
      {false, {"C-F1", "\033[O5P"sv, E(94)}},
      {false, {"S-F1", "\033[1;2P"sv, E(84)}},
      {false, {"M-F5", "\033[15;3~"sv, E(108)}},
  };
  for (const TerminalKey& c : cases) {
    SCOPED_TRACE(std::string(c.pterm ? "pterm " : "terminology ") + c.key.name);
    KeyboardSetup setup;
    setup.quirks.shiftF1IsF11 = c.pterm;
    KeyDecoder whole(setup);
    EXPECT_EQ(decodeAll(whole, c.key.bytes), c.key.dos);
    KeyDecoder split(setup);  // a byte at a time
    Bytes got;
    for (char b : c.key.bytes) {
      Bytes part = split.feed(std::string_view(&b, 1));
      got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, c.key.dos);
  }
  KeyDecoder d;  // CSI O alone is no key, and what follows stays itself
  EXPECT_EQ(decodeAll(d, "\033[Ox"), K('x'));
}

// Replies to queries arrive among the keys. They must be recorded in replies() and leave no key
// bytes, while keys right before and after them come through.
TEST(KeyDecoderTest, PicksOutTheTerminalsReplies) {
  KeyDecoder d;
  EXPECT_FALSE(d.replies().kittyKeyboard);
  EXPECT_FALSE(d.replies().syncOutput);
  // A mode report ends in "$y", and the number before that is the state: 0 not recognised, 1 set,
  // 2 reset, 4 permanently reset. With 0 the terminal lacks mode 2026, synchronized output.
  EXPECT_EQ(d.feed("a\033[?2026;0$yb"), (Bytes{'a', 'b'}));  // mode not known
  EXPECT_FALSE(d.replies().syncOutput);
  EXPECT_EQ(d.feed("\033[?2026;"), Bytes{});
  // Completes the report begun in the read before. State 2 means that the mode is known but off,
  // which is enough for syncOutput. "\033[?0u" answers the kitty query, and even flags of 0 prove
  // that the protocol is supported. Only the final Enter is a key.
  EXPECT_EQ(d.feed("2$y\033[?0u\033[?62;22c\r"), K(13));  // split; DA1 dropped
  EXPECT_TRUE(d.replies().syncOutput);
  EXPECT_TRUE(d.replies().kittyKeyboard);
  // No report for mode 1036 has come yet, so neither state may be claimed.
  EXPECT_FALSE(d.replies().metaEscapeSet);
  EXPECT_FALSE(d.replies().metaEscapeReset);
  // State 4 has to be told apart from 2: both mean off, but only after 2 can the mode be switched
  // on.
  EXPECT_EQ(d.feed("\033[?1036;4$y"), Bytes{});  // always reset: cannot be set
  EXPECT_FALSE(d.replies().metaEscapeReset);
  EXPECT_EQ(d.feed("\033[?1036;2$y"), Bytes{});  // reset: the program sets it
  EXPECT_TRUE(d.replies().metaEscapeReset);
  EXPECT_FALSE(d.replies().metaEscapeSet);
  EXPECT_EQ(d.feed("\033[?1036;1$y"), Bytes{});  // set already (VTE)
  EXPECT_TRUE(d.replies().metaEscapeSet);
  // Neither the whole replies nor the split one may leave bytes behind that would hold up the next
  // key.
  EXPECT_FALSE(d.pending());
}

// Half an answer is worth a longer wait than a lone Esc while answers may
// come: it begins as no key does. Once the last answer is in, or where
// nothing was asked, bytes are keys as ever.
TEST(KeyDecoderTest, HalfAnAnswerIsToldFromHalfAKey) {
  const struct {
    const char* bytes;
    bool answer;
  } cases[] = {
      {"\033[>0;13", true},  // the secondary device attributes
      {"\033[?6", true},     // the primary ones, a mode's report
      {"\033P>|XTe", true},  // the version string
      {"\033[", false},      // Alt-[ as much as an answer: the short wait
      {"\033[1;5", false},   // a key
      {"\033", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyDecoder asked;
    asked.expectSelfReport();
    EXPECT_EQ(asked.feed(c.bytes), Bytes{});
    EXPECT_EQ(asked.pendingAnswer(), c.answer);
    KeyDecoder notAsked;
    notAsked.feed(c.bytes);
    EXPECT_FALSE(notAsked.pendingAnswer());
  }
  KeyDecoder answered;
  answered.expectSelfReport();
  answered.feed("\033[?6c\033[>0;1");
  EXPECT_FALSE(answered.pendingAnswer());
}
