// Video memory to terminal output.
//
// The renderer keeps what the terminal shows and returns, for each new
// frame, the bytes that change only the cells that differ: cursor
// addressing, colours and attributes, glyphs. Runs of blank cells go out as
// erasures (clear, erase to end of line, erase characters) where the
// terminal's erasures fill with the current background (bce) or the blanks
// want the terminal's own colours, as spaces elsewhere. It writes nothing
// itself, so tests feed its output into a terminal emulator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace terminal {

// The terminal's capabilities the renderer uses, strings ready to send
// (from terminfo at start; tests may change them).
struct Capabilities {
  std::string cup;            // cursor address: a tparm template (row, column)
  std::string clear;          // clear the whole screen, cursor home
  std::string el;             // erase from the cursor to the end of the line
  std::string ech;            // erase characters: a tparm template (count)
  bool bce = false;           // erasures fill with the current background
  std::string sgr0;           // all attributes off
  std::string bold, blink, reverse;
  std::string setaf[16];      // foreground by ANSI colour number (8-15 bright);
  std::string setab[8];       //   background; where empty, made from the template
  std::string setafTemplate;  // the tparm templates of both, expanded on
  std::string setabTemplate;  //   a colour's first use (colors > 0)
  bool pcColourOrder = false; // the templates number colours the PC's way (setf, setb)
  int colors = 0;             // 0: monochrome; 8; 16 or more
  std::string smacs, rmacs;   // line-drawing set on and off
  std::string acs;            // line-drawing glyphs: acs[vt100 char] (terminfo acsc), else 0
  std::string civis, cnorm;   // cursor hidden, cursor normal
  std::string blockCursor;    // block cursor shape (Ss 2), or empty
  std::string cursorStyleReset;  // the terminal's own cursor shape (Se)
  bool utf8 = true;           // glyphs as Unicode (UTF-8 locale)
  bool autoMargins = true;    // am: writing the last column wraps
  bool lateWrap = true;       // xenl: ... only when the next character comes
};

// What the program's hardware cursor looks like on the terminal.
enum class CursorLook { Unknown, Hidden, Normal, Block };

// The look of a PC cursor shape (start and end scan lines): start line 25
// or higher, or bit 5 set, hides it; (6,7), (11,12) and (12,13) are the
// normal cursor; any other shape is a block.
CursorLook cursorLook(uint8_t start, uint8_t end);

// A colour template (setaf, setab) expanded for colour `n`. The forms that
// nearly every terminal has, a number between two fixed strings and xterm's
// choice of the 8, the 16 and the 256 colour form, are formatted here; any
// other goes through terminfo.
std::string expandColour(const std::string& templ, int n);

// What one frame shows.
struct Frame {
  const uint8_t* video;  // rows x 80 cells: character, attribute
  int rows;
  int cursorRow;         // hardware cursor, 0-based
  int cursorCol;
  CursorLook cursor;
};

class Renderer {
 public:
  explicit Renderer(Capabilities caps);

  // The terminal's size in cells.
  void setTerminalSize(int cols, int rows);
  // True when the terminal is smaller than 80 x rows.
  bool tooSmall(int rows) const { return termCols_ < 80 || termRows_ < rows; }

  // Bytes that bring the terminal from the last frame to `frame`. On a
  // terminal too small for it, a short notice instead, saying the size
  // needed and how to go on (sent once per size); the next frame that fits
  // is drawn whole.
  std::string render(const Frame& frame);

  // The next frame is drawn whole, pen and cursor shape sent again (after a
  // child program or a stop).
  void invalidate() {
    valid_ = false;
    penKnown_ = false;
    look_ = CursorLook::Unknown;
    noticeCols_ = noticeRows_ = -1;
  }

  // Bytes that put attributes, character set and cursor shape back to the
  // terminal's normal state, the cursor visible.
  std::string restore() const;

  // Column of the terminal cursor after the last output, -1 if unknown.
  int cursorColumn() const { return col_; }
  // True while the notice shows instead of the screen.
  bool showingNotice() const { return noticeCols_ >= 0; }

  const Capabilities& caps() const { return caps_; }

  // The bytes that put the cursor at (row, col), 0-based: CSI row;col H
  // formatted here where that is the terminal's form, else through terminfo.
  std::string cursorAddress(int row, int col) const;
  // New capabilities before the first frame (the PC's colours once the
  // terminal is known).
  void setCaps(Capabilities caps) {
    caps_ = std::move(caps);
    invalidate();
  }

 private:
  // Attributes of the terminal's pen.
  struct Pen {
    int fg = -1;  // ANSI colour, -1 the terminal's default
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
  };

  Pen penFor(uint8_t attr) const;
  // True when glyph `ch` in `attr` shows as a blank: a glyph the terminal
  // draws as one, or any glyph black on black where there are no colours.
  bool showsBlank(uint8_t ch, uint8_t attr) const {
    return blankGlyph_[ch] || (caps_.colors == 0 && (attr & 0x77) == 0);
  }
  // What a cell shows, as one number: its glyph (every blank as ' ') and
  // the first attribute of its pen.
  uint16_t shownAs(uint8_t ch, uint8_t attr) const;
  uint16_t blankShown(int attr) const;
  // The attribute most blank cells of the frame want that an erasure can
  // give them; -1 for the terminal's own colours.
  int commonBlankAttr(const Frame& frame) const;
  void drawRow(std::string& out, const Frame& frame, int row);
  void setPen(std::string& out, const Pen& want);
  void setLineDrawing(std::string& out, bool on);
  void moveTo(std::string& out, int row, int col);
  void drawCell(std::string& out, int row, int col, uint8_t ch, uint8_t attr);
  void setCursorLook(std::string& out, CursorLook look);
  std::string notice(int rows);

  Capabilities caps_;
  bool ansiCup_ = false;   // cup is CSI %i row ; col H
  bool ansiEch_ = false;   // ech is CSI n X
  // The colour strings of ANSI colour n, expanded on first use.
  const std::string& foreground(int n);
  const std::string& background(int n);
  std::string eraseCharacters(int n) const;
  int spacesOverGap(std::string& out, const Frame& f, int row, int c, const uint16_t* want,
                    const uint16_t* shown);
  int termCols_ = 80;
  int termRows_ = 25;
  uint8_t canon_[256];           // the first attribute with the same pen
  bool erasable_[256];           // a blank in this attribute can be erased
  bool blankGlyph_[256];         // the character shows as a blank
  uint16_t defaultBlank_;        // a blank in the terminal's own colours
  std::vector<uint16_t> shown_;  // what the terminal shows: shownAs() per cell
  std::vector<uint8_t> lastVideo_;  // the last frame's video memory
  int lastRows_ = 0;
  bool valid_ = false;           // shown_ is what the terminal shows
  Pen pen_;
  bool penKnown_ = false;
  int lineDrawing_ = -1;         // line-drawing set: 1 on, 0 off, -1 unknown
  int row_ = -1;                 // terminal cursor, -1 unknown
  int col_ = -1;
  CursorLook look_ = CursorLook::Unknown;
  bool blockUsed_ = false;       // a cursor style was sent
  int noticeCols_ = -1;          // terminal size the notice was shown for
  int noticeRows_ = -1;
};

}  // namespace terminal
