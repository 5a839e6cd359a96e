// The code page table and the UTF-8 codec that every part of the program
// and the help compiler share.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"

namespace {

using Status = utf8::Decoded::Status;

// Every glyph's UTF-8 text reads back as its code point, and that code point
// leads back to the byte (byte 0, the blank, to the space).
TEST(CodePage437, EveryGlyphRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    std::string_view text = cp437::utf8Glyph(static_cast<uint8_t>(b));
    utf8::Decoded d = utf8::decode(text);
    ASSERT_EQ(d.status, Status::ok) << b;
    EXPECT_EQ(d.size, text.size()) << b;
    EXPECT_EQ(d.code, cp437::kUnicode[b]) << b;
    EXPECT_EQ(cp437::fromUnicode(d.code), b == 0 ? 0x20 : b) << b;
  }
  EXPECT_EQ(cp437::fromUnicode(U'\n'), '\n');     // control characters stay bytes
  EXPECT_EQ(cp437::fromUnicode(0x7F), -1);        // DEL: byte 127 shows ⌂
  EXPECT_EQ(cp437::fromUnicode(U'€'), -1);
  EXPECT_EQ(std::string(" ┌─┐·"_cp), "\x20\xDA\xC4\xBF\xFA");
}

TEST(Utf8, EncodesOneToFourBytes) {
  struct Case {
    char32_t code;
    std::string bytes;
  };
  const Case cases[] = {
      {U'A', "A"},          {0x7F, "\x7F"},         {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},  {0x2500, "\xE2\x94\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x1F600, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    utf8::append(out, c.code);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<uint32_t>(c.code);
    utf8::Decoded d = utf8::decode(c.bytes);
    EXPECT_EQ(d.status, Status::ok);
    EXPECT_EQ(d.code, c.code);
    EXPECT_EQ(d.size, c.bytes.size());
  }
}

// How much of a faulty text one read takes, so that a reader goes on at the
// right byte.
TEST(Utf8, FaultyTextSaysWhereToGoOn) {
  struct Case {
    std::string bytes;
    Status status;
    std::size_t size;
  };
  const Case cases[] = {
      {"\x80", Status::malformed, 1},          // a continuation byte first
      {"\xC0\x80", Status::malformed, 1},      // overlong two-byte lead
      {"\xC1\xBF", Status::malformed, 1},
      {"\xF5\x80\x80\x80", Status::malformed, 1},  // past U+10FFFF
      {"\xFF", Status::malformed, 1},
      {"\xC3" "A", Status::malformed, 1},      // A starts the next character
      {"\xE2\x94" "A", Status::malformed, 2},
      {"\xC3", Status::truncated, 1},
      {"\xE2\x94", Status::truncated, 2},
      {"\xF0\x9F\x98", Status::truncated, 3},
  };
  for (const Case& c : cases) {
    utf8::Decoded d = utf8::decode(c.bytes);
    EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.size, c.size) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
