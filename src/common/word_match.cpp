#include "common/word_match.h"

#include <cctype>

namespace {

std::string withoutHyphens(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '-') out += c;
  return out;
}

// The words of `text`, lowered and joined by one blank.
std::string normalized(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// True when `word` starts a word of `text`: at its start or after a
// character that is no letter or digit.
bool startsAWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    if (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) return true;
  return false;
}

}  // namespace

std::string lowered(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool holdsEveryWord(std::string_view text, std::string_view query) {
  const std::string lower = lowered(text);
  const std::string bare = withoutHyphens(lower);
  const std::string words = normalized(query);
  for (std::size_t at = 0; at < words.size();) {
    std::size_t end = words.find(' ', at);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    if (!startsAWord(lower, word) && !startsAWord(bare, withoutHyphens(word))) return false;
    at = end + 1;
  }
  return true;
}

bool sameName(std::string_view text, std::string_view query) {
  return normalized(withoutHyphens(text)) == normalized(withoutHyphens(query));
}
