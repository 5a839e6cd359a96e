/*
 * Turns help page sources into the texts of three files, pages, index and keywords, or into a list
 * of messages. compile has readPage read each source: setting lines go to readSetting, lines after
 * "text" go to readTextLine, and the items are then placed where the viewer will draw them. Names,
 * numbers, keywords and item targets are checked across pages once all are read. The steps share
 * one Messages object that appends to the caller's error list, and output is built only while that
 * list is empty.
 */
#include "help_compiler.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include "platform/pc/cp437.h"
#include "platform/pc/utf8.h"

namespace helpc {

namespace {

// Keeps stored numbers clear of the bytes 10, 13 and 26, which end a line or the file: 0 becomes
// "+", the lowest character used.
constexpr int kBias = 43;          // a small number n is stored as the character n + 43
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kMinWidth = 20;      // so that the captions and a little text fit
constexpr int kMinHeight = 5;
// Checked for keywords only. Other lines stay below it through the window: the widest, 1 to 80,
// holds 73 characters of text, 74 with the "!", and a title of 71.
constexpr int kMaxLine = 79;       // the reader keeps 79 characters of a line
constexpr int kMaxItemText = 24;
constexpr int kMaxName = 15;
// Item count and step are stored in one byte with the bias added, so 212 is the largest that fits.
constexpr int kMaxItems = 255 - kBias;
constexpr int kMaxTopic = 32767;

// Item targets that are actions rather than pages.
const std::map<std::string, int> ActionTargets = {{"exit", 0}, {"next", -1}, {"previous", -2}};

// Frame styles by name.
const std::map<std::string, int> FrameStyles = {{"none", 0}, {"single", 1}, {"double", 2}};

// Row and column count from 1 and stay 0 until readPage lays out the page.
struct Item {
  int line;            // source line, for messages
  int row, column;     // position in the text area, as the viewer takes it
  std::string text;    // code page 437
  std::string target;  // topic name or action
};

struct TextLine {
  int line;            // source line
  bool centred;
  std::string text;    // code page 437, without the "!"
  // The text has one byte per character, so a byte position is also a distance in columns.
  std::vector<std::pair<std::size_t, Item>> items;  // byte position in text, item
};

// A line field of 0 means that the setting was not given. windowLine also goes back to 0 when the
// window is refused, which keeps the layout from working with bad edges.
struct Page {
  std::string file;
  int topicLine = 0, windowLine = 0, titleLine = 0, stepLine = 0;
  int number = 0;
  std::string name;
  std::vector<std::pair<std::string, int>> keywords;  // word, source line
  int left = 0, top = 0, right = 0, bottom = 0;
  int fg = 15, bg = 1, frame = 2;
  std::string title;
  int step = 1;
  bool byColumns = false;
  bool sawText = false;
  std::vector<TextLine> text;
  std::vector<Item> items;  // in menu order, positions set
};

// Messages "file:line: message".
class Messages {
 public:
  // Keeps a reference to the caller's list, which must outlive this object. Since any() looks at
  // the whole list, compile empties it first.
  explicit Messages(std::vector<std::string>& out) : out_(out) {}
  void at(const std::string& file, int line, const std::string& message) {
    out_.push_back(file + ":" + std::to_string(line) + ": " + message);
  }
  void plain(const std::string& message) { out_.push_back(message); }
  bool any() const { return !out_.empty(); }

 private:
  std::vector<std::string>& out_;
};

// Converts UTF-8 text to code page 437; an empty optional-like flag on error
// with the reason in `why`.
bool toCodePage(const std::string& text, std::string& out, std::string& why) {
  out.clear();
  for (std::string_view rest = text; !rest.empty();) {
    utf8::Decoded d = utf8::decode(rest);
    if (d.status != utf8::Decoded::Status::ok) {
      why = "the text is not valid UTF-8";
      return false;
    }
    rest.remove_prefix(d.size);
    char32_t u = d.code;
    if (u == '\t') {
      why = "a tab in the text; use blanks";
      return false;
    }
    int glyph = cp437::fromUnicode(u);
    // Control characters are refused even though the code page has glyphs for their bytes. The
    // opposite case is caught further down: an arrow U+2192 has a glyph, but its byte is 26.
    if (u < 32 || glyph < 0) {
      std::ostringstream s;
      s << "character U+" << std::hex << std::uppercase << static_cast<uint32_t>(u)
        << " has no code page 437 glyph";
      why = s.str();
      return false;
    }
    auto b = static_cast<uint8_t>(glyph);
    if (b == 10 || b == 13 || b == 26) {
      why = "this character cannot stand in a help file (its byte ends a line or the file)";
      return false;
    }
    out += static_cast<char>(b);
  }
  return true;
}

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A whole decimal number within [lo, hi].
bool number(const std::string& s, int lo, int hi, int& value) {
  // Six digits at most keep stoi within an int; signs and blanks are refused too.
  if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  // The value is stored even when the range check then fails: "90" with a limit of 80 leaves 90 in
  // the caller's field. Callers report a message, so such a value does not reach the output.
  value = std::stoi(s);
  return value >= lo && value <= hi;
}

bool validName(const std::string& s) {
  if (s.empty() || s.size() > static_cast<std::size_t>(kMaxName)) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// Reads one setting line of a page.
void readSetting(Page& p, int line, const std::string& text, Messages& msg) {
  std::vector<std::string> w = words(text);
  const std::string& key = w[0];
  // Titles and keywords come from here and not from the word list, so that blanks inside them
  // survive.
  std::string rest = trimmed(text.substr(text.find(key) + key.size()));
  auto want = [&](std::size_t n, const char* form) {
    if (w.size() == n + 1) return true;
    msg.at(p.file, line, "\"" + key + "\" takes " + form);
    return false;
  };
  if (key == "topic") {
    if (!want(2, "a number and a name")) return;
    // Set before the checks, so a bad number or name is reported for itself and not a second time
    // as a missing topic.
    p.topicLine = line;
    if (!number(w[1], 1, kMaxTopic, p.number))
      msg.at(p.file, line, "topic number must be 1 to " + std::to_string(kMaxTopic));
    if (!validName(w[2]))
      msg.at(p.file, line, "topic name must be 1 to 15 letters, digits, \"_\" or \"-\"");
    else if (ActionTargets.count(w[2]))
      msg.at(p.file, line, "\"" + w[2] + "\" is an item action, not a topic name");
    p.name = w[2];
  } else if (key == "keyword") {
    if (rest.empty() || rest.size() > static_cast<std::size_t>(kMaxLine) ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 32 && c < 127; }))
      msg.at(p.file, line, "a keyword is 1 to 79 printable ASCII characters");
    else
      p.keywords.push_back({rest, line});
  } else if (key == "window") {
    if (!want(4, "left, top, right and bottom")) return;
    p.windowLine = line;
    int* fields[] = {&p.left, &p.top, &p.right, &p.bottom};
    int limits[] = {kScreenColumns, kScreenRows, kScreenColumns, kScreenRows};
    for (int i = 0; i < 4; ++i)
      if (!number(w[i + 1], 1, limits[i], *fields[i])) {
        msg.at(p.file, line, "the window must lie on the 80 x 25 screen");
        // Makes readPage skip the layout; it also adds the message that there is no valid window.
        p.windowLine = 0;
        return;
      }
    // This also refuses swapped edges: left 30 and right 10 give a width of -19.
    if (p.right - p.left + 1 < kMinWidth || p.bottom - p.top + 1 < kMinHeight) {
      msg.at(p.file, line, "the window must be at least 20 columns wide and 5 rows high");
      p.windowLine = 0;
    }
  } else if (key == "colors") {
    if (!want(2, "a foreground and a background")) return;
    if (!number(w[1], 0, 15, p.fg) || !number(w[2], 0, 7, p.bg))
      msg.at(p.file, line, "foreground is 0 to 15, background 0 to 7");
  } else if (key == "frame") {
    if (!want(1, "none, single or double")) return;
    auto it = FrameStyles.find(w[1]);
    if (it == FrameStyles.end())
      msg.at(p.file, line, "frame is none, single or double");
    else
      p.frame = it->second;
  } else if (key == "title") {
    std::string why;
    p.titleLine = line;
    if (!toCodePage(rest, p.title, why)) msg.at(p.file, line, why);
  } else if (key == "step") {
    if (!want(1, "a number")) return;
    p.stepLine = line;
    if (!number(w[1], 0, kMaxItems, p.step)) msg.at(p.file, line, "step must be a number of items");
  } else if (key == "order") {
    if (!want(1, "rows or columns")) return;
    if (w[1] != "rows" && w[1] != "columns")
      msg.at(p.file, line, "order is rows or columns");
    p.byColumns = w[1] == "columns";
  } else {
    msg.at(p.file, line, "unknown setting \"" + key + "\"");
  }
}

// Reads one line of page text with its items.
void readTextLine(Page& p, int line, std::string src, Messages& msg) {
  while (!src.empty() && src.back() == ' ') src.pop_back();
  TextLine t{line, false, "", {}};
  // The mark is taken off so that widths and item positions count visible text; compile puts it
  // back when writing.
  if (!src.empty() && src[0] == '!') {
    t.centred = true;
    src.erase(0, 1);
  }
  std::string why, piece;
  std::size_t i = 0;
  // Converts a run of plain text and appends it. On failure the whole line is left out of the
  // page, so its rows are not counted, but the message already prevents output.
  auto literal = [&](const std::string& utf8) {
    if (!toCodePage(utf8, piece, why)) {
      msg.at(p.file, line, why);
      return false;
    }
    t.text += piece;
    return true;
  };
  while (i < src.size()) {
    std::size_t open = src.find('{', i);
    if (!literal(src.substr(i, open == std::string::npos ? std::string::npos : open - i))) return;
    if (open == std::string::npos) break;
    if (open + 1 < src.size() && src[open + 1] == '{') {
      t.text += '{';
      i = open + 2;
      continue;
    }
    std::size_t close = src.find('}', open);
    // Searching backwards from the closing brace finds the last bar, so "{a|b|c}" has the text
    // "a|b" and the target "c". A bar before the opening brace belongs to plain text and does not
    // count.
    std::size_t bar = src.rfind('|', close);
    if (close == std::string::npos || bar == std::string::npos || bar < open) {
      msg.at(p.file, line, "an item is written {text|target}");
      return;
    }
    // Blanks round the target are dropped, while those in the item text are kept as part of what
    // is shown.
    Item item{line, 0, 0, "", trimmed(src.substr(bar + 1, close - bar - 1))};
    if (!toCodePage(src.substr(open + 1, bar - open - 1), item.text, why)) {
      msg.at(p.file, line, why);
      return;
    }
    if (item.text.empty() || item.target.empty()) {
      msg.at(p.file, line, "an item needs a text and a target");
      return;
    }
    if (item.text.size() > static_cast<std::size_t>(kMaxItemText))
      msg.at(p.file, line, "item text \"" + src.substr(open + 1, bar - open - 1) + "\" is longer than 24 characters");
    // Recorded before the item text is appended, so it is where the item begins: "  {Top|help}
    // {Right top|second}" gives 2 and 8.
    t.items.push_back({t.text.size(), item});
    t.text += item.text;
    i = close + 1;
  }
  if (!t.centred && !t.text.empty() && (t.text[0] == '*' || t.text[0] == '/' || t.text[0] == '~'))
    msg.at(p.file, line, "a text line may not begin with \"*\", \"/\" or \"~\" (they end a page)");
  p.text.push_back(std::move(t));
}

// Reads a whole source into a page.
Page readPage(const Source& s, Messages& msg) {
  Page p;
  p.file = s.name;
  std::istringstream in(s.text);
  std::string raw;
  int line = 0;
  std::vector<std::pair<int, std::string>> body;
  while (std::getline(in, raw)) {
    ++line;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // After the "text" line nothing is read as a setting or comment any more, so page text may
    // begin with "#".
    if (p.sawText) {
      body.push_back({line, raw});
      continue;
    }
    std::string t = trimmed(raw);
    if (t.empty() || t[0] == '#') continue;
    if (t == "text") {
      p.sawText = true;
      continue;
    }
    readSetting(p, line, t, msg);
  }
  while (!body.empty() && trimmed(body.back().second).empty()) body.pop_back();
  // Blank lines at the end are gone by now and take up no rows; those between text lines are kept.
  for (auto& [n, text] : body) readTextLine(p, n, text, msg);

  int last = line > 0 ? line : 1;
  if (!p.topicLine) msg.at(p.file, last, "no \"topic\" setting");
  if (!p.titleLine) msg.at(p.file, last, "no \"title\" setting");
  if (!p.sawText) msg.at(p.file, last, "no \"text\" line before the page text");
  // Without a window there is no width to lay the text out in, so the page returns without items
  // and compile cannot check their targets.
  if (!p.windowLine) {
    msg.at(p.file, last, "no valid \"window\" setting");
    return p;
  }

  // Layout, as the viewer will draw it.
  int width = p.right - p.left - 6;    // text area: columns left + 4 to right - 3
  int height = p.bottom - p.top - 2;   // rows top + 2 to bottom - 1
  if (static_cast<int>(p.title.size()) > p.right - p.left - 8 && p.titleLine)
    msg.at(p.file, p.titleLine, "title is longer than the frame holds (" + std::to_string(p.right - p.left - 8) + ")");
  int rows = 0;
  int overflowLine = 0;  // first line that does not fit
  for (TextLine& t : p.text) {
    int len = static_cast<int>(t.text.size());
    if (len > width) {
      msg.at(p.file, t.line, "line is " + std::to_string(len) + " characters wide; the text area holds " +
                                 std::to_string(width));
      continue;
    }
    int row = rows + 1;
    rows += !t.centred && len == width ? 2 : 1;  // a full line wraps before its line break
    // The last row of the area may not hold text, so 13 rows take 12. The first line beyond that
    // is remembered while counting goes on, because the message names that line but gives the full
    // number of rows.
    if (rows > height - 1 && !overflowLine) overflowLine = t.line;
    // Column 1 is the first of the text area. In 54 columns a centred line of 19 starts at (54 - 1
    // - 19) / 2 = 17, so an item at byte 8 of it lies in column 25.
    int start = t.centred ? (width - 1 - len) / 2 : 1;
    for (auto& [pos, item] : t.items) {
      item.row = row;
      item.column = start + static_cast<int>(pos);
      // Items are added row by row, from left to right. The stable sort for column order keeps
      // that order among equal columns, so of two items in column 3 the upper one comes first.
      p.items.push_back(item);
    }
  }
  if (overflowLine)
    msg.at(p.file, overflowLine, "the text does not fit: it takes " + std::to_string(rows) +
                                     " rows, the window shows " + std::to_string(height - 1) +
                                     " (a line as wide as the text area takes two)");
  if (p.byColumns)
    std::stable_sort(p.items.begin(), p.items.end(),
                     [](const Item& a, const Item& b) { return a.column < b.column; });
  if (static_cast<int>(p.items.size()) > kMaxItems)
    msg.at(p.file, p.items[kMaxItems].line, "a page holds at most " + std::to_string(kMaxItems) + " items");
  // The default step of 1 is not checked, nor is a page without items, where the step is not
  // written.
  if (p.stepLine && !p.items.empty() && p.step > static_cast<int>(p.items.size()))
    msg.at(p.file, p.stepLine, "step is larger than the page's " + std::to_string(p.items.size()) + " items");
  return p;
}

void addLine(std::string& out, const std::string& line) { out += line + "\r\n"; }

}  // namespace

bool compile(const std::vector<Source>& sources, const std::string& pagesName, Output& out,
             std::vector<std::string>& errors) {
  errors.clear();
  Messages msg(errors);
  std::vector<Page> pages;
  for (const Source& s : sources) pages.push_back(readPage(s, msg));

  std::map<std::string, int> topicByName;
  // Points into pages, which must not grow from here on, or the pointers would dangle.
  std::map<int, const Page*> pageByNumber;
  for (const Page& p : pages) {
    if (!p.topicLine) continue;
    // The first page keeps the name or number and the later one is reported, so the order of the
    // sources decides which file a message names.
    if (!topicByName.emplace(p.name, p.number).second)
      msg.at(p.file, p.topicLine, "topic name \"" + p.name + "\" is used by another page");
    if (!pageByNumber.emplace(p.number, &p).second)
      msg.at(p.file, p.topicLine, "topic number " + std::to_string(p.number) + " is used by another page");
  }
  // Every topic name is a keyword; the further keywords must differ from
  // them and from each other.
  std::set<std::string> keywords;
  for (const auto& [name, number] : topicByName) keywords.insert(name);
  for (const Page& p : pages)
    for (const auto& [word, line] : p.keywords)
      if (!keywords.insert(word).second) msg.at(p.file, line, "keyword \"" + word + "\" is given twice");
  if (!sources.empty()) {
    if (!pageByNumber.count(1)) msg.plain("no page has topic number 1, the page help falls back on");
    if (!pageByNumber.count(2)) msg.plain("no page has topic number 2, the page F1 shows inside help");
  } else {
    msg.plain("no help sources");
  }
  for (const Page& p : pages)
    for (const Item& item : p.items)
      if (!ActionTargets.count(item.target) && !topicByName.count(item.target))
        msg.at(p.file, item.line, "item target \"" + item.target + "\" is no topic name (nor exit, next, previous)");
  // Nothing has touched out so far, so a failed compile leaves the caller's old contents in place.
  // Beyond this line names are unique, targets exist and numbers fit their bytes.
  if (msg.any()) return false;

  out = Output{};
  std::vector<std::size_t> offsets;
  for (const Page& p : pages) {
    // Counted in bytes with CR LF line ends, so the pages have to be written to disk unchanged for
    // the offsets to hold.
    offsets.push_back(out.pages.size());
    std::string header;
    // Window 20 3 60 12 with the default colours and frame becomes "?.g7:,-"; the reader depends
    // on this order.
    for (int v : {p.left, p.top, p.right, p.bottom, p.fg, p.bg, p.frame}) header += static_cast<char>(v + kBias);
    addLine(out.pages, header);
    addLine(out.pages, p.title);
    for (const TextLine& t : p.text) addLine(out.pages, (t.centred ? "!" : "") + t.text);
    // The line after the text tells the reader what follows: "*" means no items, "/" is followed
    // by the item count and the step. Four items with step 2 give "//-".
    if (p.items.empty()) {
      addLine(out.pages, "*");
      continue;
    }
    int count = static_cast<int>(p.items.size());
    addLine(out.pages, std::string{'/', static_cast<char>(count + kBias), static_cast<char>(p.step + kBias)});
    for (const Item& item : p.items) {
      // Three lines per item: position, target number and text. An item "Top" in row 3, column 3
      // that leads to topic 2 is written as "..", "2" and "Top".
      addLine(out.pages, std::string{static_cast<char>(item.row + kBias), static_cast<char>(item.column + kBias)});
      auto action = ActionTargets.find(item.target);
      // Actions are 0 or below and topics start at 1, so one number tells them apart. The target
      // check above ensures that the lookup finds its name and does not insert a new one.
      addLine(out.pages, std::to_string(action != ActionTargets.end() ? action->second : topicByName[item.target]));
      addLine(out.pages, item.text);
    }
  }

  addLine(out.index, std::to_string(pages.size()));
  addLine(out.index, pagesName);
  addLine(out.index, "1");  // keywords are compared as they stand
  for (std::size_t i = 0; i < pages.size(); ++i) {
    addLine(out.index, pages[i].name);
    addLine(out.index, std::to_string(pages[i].number));
    // Entries follow the order of the sources, as the offsets do, so the same i serves both.
    addLine(out.index, std::to_string(offsets[i]));
  }

  for (const Page& p : pages) {
    addLine(out.keywords, p.name);
    addLine(out.keywords, std::to_string(p.number));
    for (const auto& [word, line] : p.keywords) {
      addLine(out.keywords, word);
      addLine(out.keywords, std::to_string(p.number));
    }
  }
  return true;
}

}  // namespace helpc
