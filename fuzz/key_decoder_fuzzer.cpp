// Terminal key decoder: the input is what the terminal sends, after one
// byte of options:
//
//   bit 0     characters arrive as UTF-8 (else Latin-1)
//   bit 1     the terminal's Backspace sends 8 (else 127)
//   bit 2     the decoder knows a set of terminfo key strings
//   bit 3     the bytes up to the first 0x1C are one more terminfo key
//             string (F5), and the terminal's bytes follow the 0x1C
//   bits 4-7  how the bytes are cut into reads
//
// Every extended key must arrive whole (0 and a scan code in one result),
// nothing may stay pending after the flush, and a cut into reads must not
// change the keys, except within sequences too long to be waited for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/terminal/key_decoder.h"

namespace {

using terminal::DosKey;
using terminal::KeyboardSetup;
using terminal::KeyDecoder;
using terminal::NamedKey;
using terminal::extended;
using terminal::namedKey;

constexpr char kSeparator = 0x1C;
constexpr size_t kLongestWaitedFor = 32;  // the decoder's limit for an unfinished sequence

// Key strings as terminal descriptions give them: the Linux console's, rxvt's,
// and some that are not CSI or SS3 sequences.
std::vector<terminal::KeyString> describedKeys() {
  return {
      {"\x1b[[A", namedKey(NamedKey::F1, {})},    {"\x1b[11~", namedKey(NamedKey::F1, {})},
      {"\x1b[1~", namedKey(NamedKey::Home, {})},  {"\x1b[4~", namedKey(NamedKey::End, {})},
      {"\x1bOw", namedKey(NamedKey::End, {})},    {"\x1b[7$", namedKey(NamedKey::Home, {true, false, false})},
      {"\x1b\x1b[A", namedKey(NamedKey::Up, {false, true, false})},
      {"\x1b" "b", extended(48)},                  {"\x1b" "bc", extended(46)},
      {"\x1bx", namedKey(NamedKey::F2, {})},       {"\x1b", 27},
  };
}

// Every 0 must be followed by a scan code in the same result.
void checkWhole(const std::vector<uint8_t>& out) {
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != 0) continue;
    FUZZ_CHECK(i + 1 < out.size());
    FUZZ_CHECK(out[i + 1] != 0);
    ++i;
  }
}

// True when the bytes hold an escape sequence longer than the decoder waits
// for: the cut into reads may then decide it differently.
bool holdsOverlongSequence(std::string_view in) {
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    if (in[i] != 0x1B || (in[i + 1] != '[' && in[i + 1] != 'O')) continue;
    // terminology's CSI O modifier P .. S waits through the digits after
    // its O as a CSI does through its parameters.
    size_t from = i + 2;
    if (in[i + 1] == '[' && from < in.size() && in[from] == 'O') ++from;
    size_t run = from - (i + 2);
    for (size_t j = from; j < in.size(); ++j, ++run) {
      auto c = static_cast<unsigned char>(in[j]);
      if (c < 0x20 || c > 0x3F) break;
    }
    if (run + 2 >= kLongestWaitedFor - 2) return true;
  }
  return false;
}

std::vector<uint8_t> decodeAll(const KeyboardSetup& setup, std::string_view in) {
  KeyDecoder d(setup);
  std::vector<uint8_t> out = d.feed(in);
  checkWhole(out);
  std::vector<uint8_t> rest = d.flush();
  checkWhole(rest);
  FUZZ_CHECK(!d.pending());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<uint8_t> decodeInReads(const KeyboardSetup& setup, std::string_view in, unsigned seed) {
  KeyDecoder d(setup);
  std::vector<uint8_t> out;
  uint32_t state = seed * 2654435761u + 1;
  while (!in.empty()) {
    state = state * 1103515245u + 12345u;
    size_t n = 1 + (state >> 16) % 9;
    if (n > in.size()) n = in.size();
    std::vector<uint8_t> got = d.feed(in.substr(0, n));
    checkWhole(got);
    out.insert(out.end(), got.begin(), got.end());
    in.remove_prefix(n);
  }
  std::vector<uint8_t> rest = d.flush();
  checkWhole(rest);
  FUZZ_CHECK(!d.pending());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t options = data[0];
  std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);

  KeyboardSetup setup;
  setup.utf8 = (options & 1) != 0;
  setup.backspace = (options & 2) ? 8 : 127;
  if (options & 4) setup.strings = describedKeys();
  if (options & 8) {
    size_t at = in.find(kSeparator);
    if (at == std::string_view::npos) return 0;
    setup.strings.push_back({std::string(in.substr(0, at)), namedKey(NamedKey::F5, {})});
    in.remove_prefix(at + 1);
  }

  std::vector<uint8_t> whole = decodeAll(setup, in);
  std::vector<uint8_t> cut = decodeInReads(setup, in, options >> 4);
  if (!holdsOverlongSequence(in)) FUZZ_CHECK(cut == whole);

  // The sequence parser on its own, as the decoder's callers may use it.
  (void)terminal::decodeControlSequence(in);
  return 0;
}
