/*
 * Cuts and wraps text by character count, one byte counting as one. fitRows goes through the most
 * steps: it sets the indent aside, shortens overlong words with shortenPath, hands the result to
 * wrapText and then puts the indent back on each row. fitRow uses shortenPath too, but on its
 * longest word alone.
 */
#include "common/text_fit.h"

#include <algorithm>

std::vector<std::string> wrapText(const std::string& text, std::size_t width) {
  std::vector<std::string> rows;
  if (width == 0) return rows;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t left = text.size() - at;
    if (left <= width) {
      rows.push_back(text.substr(at));
      break;
    }
    // The last blank that ends a row of at most `width`, else a full row.
    std::size_t blank = text.rfind(' ', at + width);
    // The search starts one past the row, so a blank right after a full row counts: "abc def" at
    // width 3 gives "abc" and "def". A blank at `at` itself would make an empty row, so a full row
    // is cut instead.
    if (blank == std::string::npos || blank <= at) {
      rows.push_back(text.substr(at, width));
      at += width;
    } else {
      rows.push_back(text.substr(at, blank - at));
      at = blank + 1;
    }
  }
  return rows;
}

std::string shortenPath(const std::string& path, std::size_t room) {
  if (path.size() <= room) return path;
  static const std::string kDots = "...";
  std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash);  // "/MO.KEY"
  // At least one character of the start, so that it still says where.
  if (name.size() + kDots.size() < room) return path.substr(0, room - kDots.size() - name.size()) + kDots + name;
  if (room <= kDots.size()) return path.substr(path.size() - room);
  return kDots + path.substr(path.size() - (room - kDots.size()));
}

std::string fitRow(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  std::size_t longest = 0, longestSize = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    if (end - at > longestSize) longest = at, longestSize = end - at;
    at = end + 1;
  }
  const std::size_t over = text.size() - width;
  // With 50 characters for a width of 40, `over` is 10 and a 30-character word shrinks to 20; a
  // word of 10 or fewer cannot give that much.
  if (longestSize <= over) return text.substr(0, width);
  std::string row = text.substr(0, longest) + shortenPath(text.substr(longest, longestSize), longestSize - over) +
                    text.substr(longest + longestSize);
  return row.substr(0, width);
}

std::vector<std::string> fitRows(const std::string& text, std::size_t width, std::size_t most) {
  std::size_t indent = std::min<std::size_t>(text.find_first_not_of(' '), 4);
  if (indent >= text.size()) indent = 0;
  // Beyond this check `room` is at least 4, so `room - 3` below cannot wrap round.
  if (width <= indent + 3) return {text.substr(0, width)};
  const std::size_t room = width - indent;
  std::string words;
  for (std::size_t at = indent; at <= text.size();) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    words += (at == indent ? "" : " ") + (word.size() > room ? shortenPath(word, room) : word);
    at = end + 1;
  }
  std::vector<std::string> rows = wrapText(words, room);
  if (rows.empty()) rows.push_back("");
  if (most == 0) most = 1;
  if (rows.size() > most) {
    rows.resize(most);
    std::string& last = rows.back();
    last = last.substr(0, std::min(last.size(), room - 3)) + "...";
  }
  for (std::string& row : rows) row.insert(0, indent, ' ');
  return rows;
}
