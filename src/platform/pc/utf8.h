// UTF-8, the encoding of the terminal's text and of the program's sources:
// one code point to its bytes and back. Usable at compile time (the screen
// texts' _cp suffix decodes with it) and from the build-time tools.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// The bytes of one code point, 1 to 4 of them.
struct Encoded {
  char bytes[4]{};
  std::size_t size = 0;

  constexpr std::string_view view() const { return {bytes, size}; }
};

// The UTF-8 bytes of code point u (u is not checked: a surrogate or a value
// past U+10FFFF is written with the same bit pattern).
constexpr Encoded encode(char32_t u) {
  Encoded e;
  auto put = [&e](char32_t bits) { e.bytes[e.size++] = static_cast<char>(bits); };
  if (u < 0x80) {
    put(u);
  } else if (u < 0x800) {
    put(0xC0 | (u >> 6));
    put(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    put(0xE0 | (u >> 12));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  } else {
    put(0xF0 | ((u >> 18) & 0x07));
    put(0x80 | ((u >> 12) & 0x3F));
    put(0x80 | ((u >> 6) & 0x3F));
    put(0x80 | (u & 0x3F));
  }
  return e;
}

// Appends the UTF-8 bytes of code point u to out.
inline void append(std::string& out, char32_t u) { out.append(encode(u).view()); }

// One character read from the start of a text.
struct Decoded {
  enum class Status {
    ok,         // code holds the character, size its length in bytes
    truncated,  // the text ends inside the character; size: the bytes there are
    malformed,  // not UTF-8; size: the bytes to pass over before reading on
  };
  Status status = Status::malformed;
  char32_t code = 0;
  std::size_t size = 0;
};

// Decodes the character at the start of `in` (which must not be empty). A
// first byte is one of 00-7F, C2-DF (two bytes), E0-EF (three) or F0-F4
// (four); every other byte is malformed on its own. A byte that should
// continue the character and does not (10xxxxxx) ends it as malformed, and
// is where reading goes on.
constexpr Decoded decode(std::string_view in) {
  Decoded d;
  auto b = static_cast<unsigned char>(in[0]);
  std::size_t len = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
  if (len == 0) {
    d.size = 1;
    return d;
  }
  char32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= in.size()) {
      d.status = Decoded::Status::truncated;
      d.size = i;
      return d;
    }
    auto c = static_cast<unsigned char>(in[i]);
    if ((c & 0xC0) != 0x80) {
      d.size = i;
      return d;
    }
    u = (u << 6) | (c & 0x3F);
  }
  d.status = Decoded::Status::ok;
  d.code = u;
  d.size = len;
  return d;
}

}  // namespace utf8
