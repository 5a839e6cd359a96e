#include "common/text_fit.h"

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
