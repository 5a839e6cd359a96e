/*
 * Compares names with a query in two ways. holdsEveryWord and sameName answer yes or no on lowered
 * text, with hyphens set aside; nearestNames scores each name by letter edits and sorts the
 * scores. Words are split differently: normalized parts them at white space, wordsOf at every
 * character that is no letter or digit, so "pop-up" is one word to the first and two to the
 * second.
 */
#include "common/word_match.h"

#include <algorithm>
#include <cctype>
#include <utility>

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
      // The blank waits for the next word, so none is written at the start or the end.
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
  // A hit inside a word does not end the search: "line" in "underline line" fails at 5 and holds
  // at 10.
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
    // For "Pop-up", the word "up" matches only with the hyphen kept, and "popup" only with it
    // gone.
    if (!startsAWord(lower, word) && !startsAWord(bare, withoutHyphens(word))) return false;
    at = end + 1;
  }
  return true;
}

bool sameName(std::string_view text, std::string_view query) {
  // Hyphens go first: "Window - Background" is then left with two blanks in a row, which
  // normalized makes one.
  return normalized(withoutHyphens(text)) == normalized(withoutHyphens(query));
}

namespace {

// Letters to add, take away or change to make `a` into `b`.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // `row` is overwritten in place, so the old value is saved here as the diagonal of the next
      // column.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The lowered words of `text`: its runs of letters and digits.
std::vector<std::string> wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += w;
  return out;
}

// How far `query` is from `name`, as nearestNames counts.
std::size_t distance(const std::vector<std::string>& query, const std::vector<std::string>& name) {
  std::size_t byWords = 0;
  for (const std::string& q : query) {
    // Dropping the whole word costs its length, so no word adds more, even for a name without
    // words. Against "delete", "del" costs 3 as a whole but 0 against the first three letters.
    std::size_t best = q.size();
    for (const std::string& w : name)
      best = std::min({best, editDistance(q, w), editDistance(q, w.substr(0, q.size()))});
    byWords += best;
  }
  // "popup" against "Pop-up" is 2 by words, "pop" being nearest, but 0 once joined.
  return std::min(byWords, editDistance(joined(query), joined(name)));
}

}  // namespace

std::vector<std::string> nearestNames(std::string_view query, const std::vector<std::string>& names,
                                      std::size_t most) {
  const std::vector<std::string> words = wordsOf(query);
  if (words.empty()) return {};
  // By the words, then by the whole text, then in the order given.
  std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::size_t>> order;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::string> name = wordsOf(names[i]);
    // "del" is at 0 by words for both "Delete line" and "Delete"; the whole text, 7 against 3,
    // puts "Delete" first.
    order.push_back({{distance(words, name), editDistance(joined(words), joined(name))}, i});
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (std::size_t i = 0; i < order.size() && i < most; ++i) nearest.push_back(names[order[i].second]);
  return nearest;
}
