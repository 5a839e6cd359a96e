// A second, plain reading of the DOS text files, written from the rules
// the program's readers follow, for the fuzz targets to compare with.
//
// Carriage returns are dropped, a Ctrl-Z ends the file, a line ends at a
// line feed, the Ctrl-Z or the end of the data, a line is cut to its first
// 79 characters and at a NUL. The end of the file is reported only after a
// read has found no more data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

class TextModel {
 public:
  explicit TextModel(std::string_view bytes) : bytes_(bytes) {}

  // The next line as the program's line reader returns it.
  std::string readLine() {
    std::string line;
    bool cut = false;  // a NUL ended the text that is returned
    for (;;) {
      int c = next();
      if (c < 0 || c == '\n' || c == 26) break;
      if (c == 0) cut = true;
      if (!cut && line.size() < 79) line += static_cast<char>(c);
    }
    return line;
  }

  bool eof() const { return eof_; }

 private:
  // The next byte in text mode, or -1 at the end.
  int next() {
    for (;;) {
      if (ended_ || at_ >= bytes_.size()) {
        eof_ = true;
        return -1;
      }
      auto c = static_cast<unsigned char>(bytes_[at_++]);
      if (c == '\r') continue;
      if (c == 26) ended_ = true;
      return c;
    }
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ended_ = false;  // a Ctrl-Z was read
  bool eof_ = false;
};

// A number as the file readers take it: white space, a sign, digits; the
// low 16 bits, signed.
inline int16_t modelNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::string_view(" \t\n\v\f\r").find(text[i]) != std::string_view::npos) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<uint16_t>(value * 10 + (text[i] - '0'));
  if (negative) value = static_cast<uint16_t>(0 - value);
  return static_cast<int16_t>(value);
}

}  // namespace fuzz
