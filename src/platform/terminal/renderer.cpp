#include "platform/terminal/renderer.h"

#include <algorithm>

#include "platform/pc.h"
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

}  // namespace

CursorLook cursorLook(uint8_t start, uint8_t end) {
  if (start >= 0x19 || (start & 0x20)) return CursorLook::Hidden;
  if ((start == 6 && end == 7) || (start == 11 && end == 12) || (start == 12 && end == 13))
    return CursorLook::Normal;
  return CursorLook::Block;
}

Renderer::Renderer(Capabilities caps) : caps_(std::move(caps)) { caps_.acs.resize(128, '\0'); }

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
  size_t cells = static_cast<size_t>(f.rows) * pc::kColumns;
  bool all = !valid_ || lastRows_ != f.rows;
  if (all) {
    out += caps_.sgr0;
    pen_ = {};
    penKnown_ = true;
    lineDrawing_ = -1;
    out += caps_.clear;
    row_ = col_ = 0;
    last_.assign(cells, 0);
  }
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < pc::kColumns; ++c) {
      size_t i = static_cast<size_t>(r) * pc::kColumns + c;
      uint8_t ch = f.video[i * 2];
      uint8_t attr = f.video[i * 2 + 1];
      uint16_t cell = static_cast<uint16_t>(ch | attr << 8);
      if (!all && last_[i] == cell) continue;
      last_[i] = cell;
      // A terminal that wraps at once would scroll after its last cell.
      if (caps_.autoMargins && !caps_.lateWrap && r == termRows_ - 1 && c == termCols_ - 1) continue;
      drawCell(out, r, c, ch, attr);
    }
  }
  valid_ = true;
  lastRows_ = f.rows;
  moveTo(out, std::clamp(f.cursorRow, 0, f.rows - 1), std::clamp(f.cursorCol, 0, pc::kColumns - 1));
  setCursorLook(out, f.cursor);
  return out;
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
    text = utf8Glyph(ch);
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
  if (want.fg >= 0 && want.fg != pen_.fg) out += caps_.setaf[want.fg];
  if (want.bg >= 0 && want.bg != pen_.bg) out += caps_.setab[want.bg];
  pen_ = want;
}

void Renderer::setLineDrawing(std::string& out, bool on) {
  if (lineDrawing_ == static_cast<int>(on)) return;
  out += on ? caps_.smacs : caps_.rmacs;
  lineDrawing_ = on;
}

void Renderer::moveTo(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  out += terminfo::expand(caps_.cup, row, col);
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
