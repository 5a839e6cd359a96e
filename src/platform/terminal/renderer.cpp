#include "platform/terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/terminfo.h"

namespace terminal {

namespace {

// PC colours number red and blue the other way round from ANSI colours.
int swapRedBlue(int c) { return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2); }

// `text` cut into lines of at most `width` characters at blanks; a word
// longer than a line is cut where the line ends.
std::vector<std::string> wrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(width)) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > static_cast<std::size_t>(width)) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// True for a select-graphic-rendition sequence of numbers alone (CSI 1 ; 2
// m), which can be joined with another into one.
bool plainSgr(const std::string& s) {
  if (s.size() < 4 || s[0] != '\033' || s[1] != '[' || s.back() != 'm') return false;
  return std::all_of(s.begin() + 2, s.end() - 1, [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

}  // namespace

CursorLook cursorLook(uint8_t start, uint8_t end) {
  if (start >= 0x19 || (start & 0x20)) return CursorLook::Hidden;
  if ((start == 6 && end == 7) || (start == 11 && end == 12) || (start == 12 && end == 13))
    return CursorLook::Normal;
  return CursorLook::Block;
}

Renderer::Renderer(Capabilities caps) : caps_(std::move(caps)) {
  caps_.acs.resize(128, '\0');
  ansiCup_ = caps_.cup == "\033[%i%p1%d;%p2%dH";
  ansiEch_ = caps_.ech == "\033[%p1%dX";
  // Attributes that give the same pen show the same: each is known by the
  // first attribute of its pen.
  int16_t firstOfPen[1 << 12];  // by packed pen: its first attribute, -1 before one
  std::fill(std::begin(firstOfPen), std::end(firstOfPen), int16_t{-1});
  int defaultAttr = -1;
  for (int a = 0; a < 256; ++a) {
    Pen p = penFor(static_cast<uint8_t>(a));
    uint32_t packed = static_cast<uint32_t>((p.fg + 1) | (p.bg + 1) << 5 | p.bold << 9 | p.blink << 10 | p.reverse << 11);
    if (firstOfPen[packed] < 0) firstOfPen[packed] = static_cast<int16_t>(a);
    canon_[a] = static_cast<uint8_t>(firstOfPen[packed]);
    // An erased cell takes the pen's colours but none of its attributes.
    erasable_[a] = !p.bold && !p.blink && !p.reverse && (caps_.bce || (p.fg < 0 && p.bg < 0));
    if (p == Pen{} && defaultAttr < 0) defaultAttr = a;
    if (caps_.utf8) {
      blankGlyph_[a] = cp437::utf8Glyph(static_cast<uint8_t>(a)) == " ";
    } else {
      Fallback g = fallbackGlyph(static_cast<uint8_t>(a));
      bool lineDrawing = g.acs && caps_.acs[static_cast<unsigned char>(g.acs)] != '\0' && !caps_.smacs.empty();
      blankGlyph_[a] = !lineDrawing && g.ascii == ' ';
    }
  }
  // Glyph 0 is a blank, so no cell shows as 0.
  defaultBlank_ = defaultAttr < 0 ? 0 : blankShown(defaultAttr);
}

void Renderer::setTerminalSize(int cols, int rows) {
  if (cols != termCols_ || rows != termRows_) valid_ = false;
  termCols_ = cols;
  termRows_ = rows;
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

std::string Renderer::render(const Frame& f) {
  if (tooSmall(f.rows)) return notice(f.rows);
  noticeCols_ = noticeRows_ = -1;
  std::string out;
  // A cursor that the frame hides goes before the text, so that it is never
  // seen over the text being drawn; one it shows goes after, where it stays.
  if (f.cursor == CursorLook::Hidden) setCursorLook(out, f.cursor);
  size_t cells = static_cast<size_t>(f.rows) * pc::kColumns;
  if (!valid_ || lastRows_ != f.rows) {
    out += caps_.sgr0;
    pen_ = {};
    penKnown_ = true;
    lineDrawing_ = -1;
    // The clear leaves every cell a blank in the pen it is sent in; beside
    // a screen smaller than the terminal only the terminal's own colours.
    int clearAttr = termCols_ == pc::kColumns && termRows_ == f.rows ? commonBlankAttr(f) : -1;
    setPen(out, clearAttr < 0 ? Pen{} : penFor(static_cast<uint8_t>(clearAttr)));
    out += caps_.clear;
    row_ = col_ = 0;
    shown_.assign(cells, clearAttr < 0 ? defaultBlank_ : blankShown(clearAttr));
  }
  // Rows whose cells are as in the last frame are as the terminal shows
  // them: only the others are compared cell by cell.
  constexpr size_t kRowBytes = pc::kColumns * 2;
  bool same = valid_ && lastVideo_.size() == cells * 2;
  for (int r = 0; r < f.rows; ++r) {
    const uint8_t* row = f.video + static_cast<size_t>(r) * kRowBytes;
    if (same && std::memcmp(row, &lastVideo_[static_cast<size_t>(r) * kRowBytes], kRowBytes) == 0) continue;
    drawRow(out, f, r);
  }
  lastVideo_.assign(f.video, f.video + cells * 2);
  valid_ = true;
  lastRows_ = f.rows;
  moveTo(out, std::clamp(f.cursorRow, 0, f.rows - 1), std::clamp(f.cursorCol, 0, pc::kColumns - 1));
  setCursorLook(out, f.cursor);
  return out;
}

// Brings row `row` of the terminal to the frame's. A run of blanks in one
// pen that an erasure can give goes out as erase to end of line or erase
// characters where that is shorter than the spaces; other cells are drawn.
void Renderer::drawRow(std::string& out, const Frame& f, int row) {
  constexpr int kCols = pc::kColumns;
  const uint8_t* video = f.video + static_cast<size_t>(row) * kCols * 2;
  uint16_t* shown = &shown_[static_cast<size_t>(row) * kCols];
  uint16_t want[kCols];
  for (int c = 0; c < kCols; ++c) want[c] = shownAs(video[c * 2], video[c * 2 + 1]);
  if (std::memcmp(want, shown, sizeof want) == 0) return;  // as the terminal shows it
  // A terminal that wraps at once would scroll after its last cell, which
  // therefore cannot be drawn; an erasure reaches it safely.
  bool lastBlocked = caps_.autoMargins && !caps_.lateWrap && row == termRows_ - 1 && termCols_ == kCols;
  bool lineEnd = termCols_ == kCols;  // erase to end of line stays within the screen
  int c = 0;
  while (c < kCols) {
    if (want[c] == shown[c]) {
      c = spacesOverGap(out, f, row, c, want, shown);
      continue;
    }
    uint8_t attr = video[c * 2 + 1];
    if ((want[c] & 0xFF) == ' ' && erasable_[attr]) {
      int end = c + 1;  // the run of this blank, and its last cell to change
      while (end < kCols && want[end] == want[c]) ++end;
      int last = c;
      for (int k = c + 1; k < end; ++k)
        if (shown[k] != want[k]) last = k;
      int n = last + 1 - c;
      bool toEnd = end == kCols && lineEnd && !caps_.el.empty();
      std::string erase = toEnd ? caps_.el : caps_.ech.empty() ? "" : eraseCharacters(n);
      if (!erase.empty()) {
        // Drawn cell by cell, the run costs a byte per changed cell and a
        // move over each stretch that stays. An erasure leaves the cursor
        // where it was: more to draw on the row after it costs a move.
        size_t moveCost = cursorAddress(row, c).size();
        size_t cells = 0;
        for (int k = c; k <= last; ++k)
          if (shown[k] != want[k]) cells += 1 + (k > c && shown[k - 1] == want[k - 1] ? moveCost : 0);
        size_t cost = erase.size();
        if (!toEnd)
          for (int k = c + n; k < kCols; ++k)
            if (want[k] != shown[k]) {
              cost += moveCost;
              break;
            }
        if (cost < cells || (toEnd && lastBlocked)) {
          moveTo(out, row, c);
          setPen(out, penFor(attr));
          out += erase;
          int to = toEnd ? kCols : c + n;
          for (int k = c; k < to; ++k) shown[k] = want[c];
          c = to;
          continue;
        }
      }
    }
    shown[c] = want[c];
    if (!(lastBlocked && c == kCols - 1)) drawCell(out, row, c, video[c * 2], attr);
    ++c;
  }
}

// Cells from c on that stay as they are: where the cursor stands at c and
// the stretch is a few blanks in the pen already set before a cell to draw,
// spaces over it cost less than a cursor move past it and go out. Returns
// the next cell to look at.
int Renderer::spacesOverGap(std::string& out, const Frame& f, int row, int c, const uint16_t* want,
                            const uint16_t* shown) {
  constexpr int kCols = pc::kColumns;
  constexpr int kLongest = 6;  // "CSI r;c H" is six bytes or more
  if (row_ != row || col_ != c || !penKnown_ || lineDrawing_ == 1) return c + 1;
  const uint8_t* video = f.video + static_cast<size_t>(row) * kCols * 2;
  int end = c;
  while (end < kCols && end - c < kLongest && want[end] == shown[end] && (want[end] & 0xFF) == ' ' &&
         penFor(video[end * 2 + 1]) == pen_)
    ++end;
  if (end == c || end >= kCols || want[end] == shown[end] || end - c >= static_cast<int>(cursorAddress(row, end).size()))
    return c + 1;
  out.append(static_cast<size_t>(end - c), ' ');
  col_ = end;
  return end;
}

uint16_t Renderer::shownAs(uint8_t ch, uint8_t attr) const {
  return static_cast<uint16_t>((showsBlank(ch, attr) ? ' ' : ch) | canon_[attr] << 8);
}

uint16_t Renderer::blankShown(int attr) const { return static_cast<uint16_t>(' ' | canon_[attr] << 8); }

int Renderer::commonBlankAttr(const Frame& f) const {
  // Blanks counted by attribute first, then by the pen each attribute shows.
  int byAttr[256] = {};
  size_t cells = static_cast<size_t>(f.rows) * pc::kColumns;
  for (size_t i = 0; i < cells; ++i) {
    uint8_t ch = f.video[i * 2], attr = f.video[i * 2 + 1];
    if (ch == ' ' || showsBlank(ch, attr)) ++byAttr[attr];
  }
  int count[256] = {};
  for (int a = 0; a < 256; ++a)
    if (erasable_[a]) count[canon_[a]] += byAttr[a];
  int best = -1;
  for (int a = 0; a < 256; ++a)
    if (count[a] > 0 && (best < 0 || count[a] > count[best])) best = a;
  // Setting a pen for a few blanks would cost more than it saves.
  constexpr int kWorthAPen = 16;
  return best < 0 || count[best] < kWorthAPen ? -1 : best;
}

std::string Renderer::notice(int rows) {
  if (noticeCols_ == termCols_ && noticeRows_ == termRows_) return {};
  const std::string paragraphs[] = {
      "mo-cfg needs a terminal of at least 80x" + std::to_string(rows) + "; this one is " +
          std::to_string(termCols_) + "x" + std::to_string(termRows_) + ".",
      "Make it larger, or press ESC to quit."};
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    std::vector<std::string> wrapped = wrapWords(p, termCols_);
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
  }
  if (static_cast<int>(lines.size()) > termRows_) lines.resize(std::max(termRows_, 0));
  std::string out = caps_.sgr0 + caps_.clear;
  pen_ = {};
  penKnown_ = true;
  lineDrawing_ = -1;
  row_ = col_ = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    moveTo(out, static_cast<int>(i), 0);
    out += lines[i];
    col_ = static_cast<int>(lines[i].size());
    if (col_ >= termCols_) row_ = col_ = -1;
  }
  valid_ = false;
  noticeCols_ = termCols_;
  noticeRows_ = termRows_;
  return out;
}

std::string Renderer::restore() const {
  std::string out = caps_.sgr0;
  if (!caps_.utf8) out += caps_.rmacs;
  if (blockUsed_) out += caps_.cursorStyleReset;
  out += caps_.cnorm;
  return out;
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

void Renderer::drawCell(std::string& out, int row, int col, uint8_t ch, uint8_t attr) {
  bool lineDrawing = false;
  std::string_view text;
  char single[1];
  if (caps_.colors == 0 && (attr & 0x77) == 0) {
    text = " ";  // monochrome: black on black is not displayed
  } else if (caps_.utf8) {
    text = cp437::utf8Glyph(ch);
  } else {
    Fallback g = fallbackGlyph(ch);
    char acs = g.acs ? caps_.acs[static_cast<unsigned char>(g.acs)] : '\0';
    lineDrawing = acs != '\0' && !caps_.smacs.empty();
    single[0] = lineDrawing ? acs : g.ascii;
    text = std::string_view(single, 1);
  }
  moveTo(out, row, col);
  setPen(out, penFor(attr));
  if (!caps_.utf8) setLineDrawing(out, lineDrawing);
  out += text;
  if (++col_ >= termCols_) row_ = col_ = -1;  // at the margin: position unknown
}

Renderer::Pen Renderer::penFor(uint8_t attr) const {
  Pen p;
  p.blink = (attr & 0x80) && !caps_.blink.empty();
  if (caps_.colors == 0) {  // monochrome: bright, reverse, blink
    p.bold = (attr & 0x08) && !caps_.bold.empty();
    p.reverse = (attr & 0x70) != 0;
    return p;
  }
  int fg = attr & 0x0F;
  int ansi = (fg & 8) | swapRedBlue(fg & 7);
  if (caps_.colors >= 16) {
    p.fg = ansi;
  } else {
    p.fg = ansi & 7;
    p.bold = (fg & 8) && !caps_.bold.empty();  // bright as bold
  }
  p.bg = swapRedBlue((attr >> 4) & 7);
  return p;
}

void Renderer::setPen(std::string& out, const Pen& want) {
  if (penKnown_ && pen_ == want) return;
  bool reset = !penKnown_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
               (pen_.reverse && !want.reverse) || (want.fg < 0 && pen_.fg >= 0) ||
               (want.bg < 0 && pen_.bg >= 0);
  if (reset) {
    out += caps_.sgr0;
    pen_ = {};
    penKnown_ = true;
    lineDrawing_ = -1;  // sgr0 may also leave the line-drawing set
  }
  if (want.bold && !pen_.bold) out += caps_.bold;
  if (want.blink && !pen_.blink) out += caps_.blink;
  if (want.reverse && !pen_.reverse) out += caps_.reverse;
  const std::string* fg = want.fg >= 0 && want.fg != pen_.fg ? &foreground(want.fg) : nullptr;
  const std::string* bg = want.bg >= 0 && want.bg != pen_.bg ? &background(want.bg) : nullptr;
  if (fg && bg && plainSgr(*fg) && plainSgr(*bg)) {
    // One sequence for both: CSI fg's parameters ; bg's parameters m.
    out.append(*fg, 0, fg->size() - 1);
    out += ';';
    out.append(*bg, 2);
  } else {
    if (fg) out += *fg;
    if (bg) out += *bg;
  }
  pen_ = want;
}

void Renderer::setLineDrawing(std::string& out, bool on) {
  if (lineDrawing_ == static_cast<int>(on)) return;
  out += on ? caps_.smacs : caps_.rmacs;
  lineDrawing_ = on;
}

namespace {

// n in decimal after `out`.
void appendNumber(std::string& out, int n) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// The PC numbers colours red and blue the other way round from ANSI.
int pcColour(int n) { return (n & 0x0A) | ((n & 1) << 2) | ((n & 4) >> 2); }

// The SGR parameter of bright colours 8-15 on layer '3' (foreground) or
// '4' (background).
const char* brightLayer(char layer) { return layer == '3' ? "9" : "10"; }

// xterm's colour template for layer '3' or '4': CSI 3n m below 8, CSI 9n m
// (10n for backgrounds) below 16, else the 256-colour form CSI 38;5;n m.
std::string xtermColourTemplate(char layer) {
  return std::string("\033[%?%p1%{8}%<%t") + layer + "%p1%d%e%p1%{16}%<%t" + brightLayer(layer) + "%p1%{8}%-%d%e" +
         layer + "8;5;%p1%d%;m";
}

}  // namespace

std::string expandColour(const std::string& templ, int n) {
  std::string out;
  std::size_t at = templ.find("%p1%d");
  if (at != std::string::npos && templ.find('%') == at && templ.find('%', at + 5) == std::string::npos &&
      templ.find('$') == std::string::npos) {  // no other parameter, and no delay to work out
    out.assign(templ, 0, at);
    appendNumber(out, n);
    out.append(templ, at + 5);
    return out;
  }
  for (char layer : {'3', '4'}) {
    if (templ != xtermColourTemplate(layer)) continue;
    out = "\033[";
    if (n < 8) {
      out += layer;
      appendNumber(out, n);
    } else if (n < 16) {
      out += brightLayer(layer);
      appendNumber(out, n - 8);
    } else {
      out += layer;
      out += "8;5;";
      appendNumber(out, n);
    }
    out += 'm';
    return out;
  }
  return terminfo::expand(templ, n);
}

std::string Renderer::cursorAddress(int row, int col) const {
  if (!ansiCup_) return terminfo::expand(caps_.cup, row, col);
  std::string out = "\033[";
  appendNumber(out, row + 1);
  out += ';';
  appendNumber(out, col + 1);
  out += 'H';
  return out;
}

std::string Renderer::eraseCharacters(int n) const {
  if (!ansiEch_) return terminfo::expand(caps_.ech, n);
  std::string out = "\033[";
  appendNumber(out, n);
  out += 'X';
  return out;
}

const std::string& Renderer::foreground(int n) {
  std::string& s = caps_.setaf[n];
  if (s.empty() && !caps_.setafTemplate.empty())
    s = expandColour(caps_.setafTemplate, caps_.pcColourOrder ? pcColour(n) : n);
  return s;
}

const std::string& Renderer::background(int n) {
  std::string& s = caps_.setab[n];
  if (s.empty() && !caps_.setabTemplate.empty())
    s = expandColour(caps_.setabTemplate, caps_.pcColourOrder ? pcColour(n) : n);
  return s;
}

void Renderer::moveTo(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  out += cursorAddress(row, col);
  row_ = row;
  col_ = col;
}

void Renderer::setCursorLook(std::string& out, CursorLook look) {
  if (look == CursorLook::Block && caps_.blockCursor.empty()) look = CursorLook::Normal;
  if (look == look_) return;
  switch (look) {
    case CursorLook::Hidden:
      out += caps_.civis;
      break;
    case CursorLook::Normal:
      if (blockUsed_) out += caps_.cursorStyleReset;
      out += caps_.cnorm;
      break;
    case CursorLook::Block:
      if (look_ != CursorLook::Normal) out += caps_.cnorm;
      out += caps_.blockCursor;
      blockUsed_ = true;
      break;
    case CursorLook::Unknown:
      break;
  }
  look_ = look;
}

}  // namespace terminal
