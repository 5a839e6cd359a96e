// The emulated PC: text video memory and the BIOS video services, the
// equipment word and BIOS data byte, the CGA status port, the keyboard buffer
// of DOS key bytes, the speaker and the millisecond delay.
//
// The program's modules use only these calls. What the PC shows and hears is
// presented by one backend (terminal or headless, see backend.h), which is
// called only when the program is about to wait.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>

#include "platform/pc/backend.h"
#include "platform/pc/input_event.h"

namespace pc {

class Backend;

inline constexpr int kColumns = 80;
inline constexpr int kMaxRows = 100;

// ---------------------------------------------------------------------------
// Machine state
// ---------------------------------------------------------------------------

// Video memory at power-on: every cell a blank, grey on black.
constexpr std::array<uint8_t, kColumns * kMaxRows * 2> blankVideoMemory() {
  std::array<uint8_t, kColumns * kMaxRows * 2> video{};
  for (std::size_t i = 0; i < video.size(); i += 2) {
    video[i] = ' ';
    video[i + 1] = 0x07;
  }
  return video;
}

// What the program runs when the terminal said more of itself (see
// terminalChanged).
using TerminalChangeHandler = void (*)();

// The machine's state, all of it; its default value is a colour PC at
// power-on with no backend attached.
struct Machine {
  // text video memory: char, attribute
  std::array<uint8_t, kColumns * kMaxRows * 2> video = blankVideoMemory();
  int rows = 25;                 // text rows of the current video mode
  uint8_t videoMode = 3;        // 3: 80 x 25 colour text, 7: monochrome
  int cursorRow = 0;            // hardware cursor, 0-based (BIOS DH)
  int cursorCol = 0;            // hardware cursor, 0-based (BIOS DL)
  uint8_t cursorStart = 6;      // cursor shape: first scan line (bit 5: hidden)
  uint8_t cursorEnd = 7;        // cursor shape: last scan line
  uint8_t border = 0;            // overscan colour (no terminal shows it)
  uint16_t equipment = 0x0020;   // INT 11h word; bits 4-5: 10 colour 80 x 25
  uint8_t egaInfo = 0x60;       // byte at 0040h:0087h; non-zero: EGA/VGA BIOS
  uint8_t scanLineCode = 2;    // last vertical resolution selected (0..2)
  uint8_t fontCode = 4;         // last ROM font loaded (1: 8x14, 2: 8x8, 4: 8x16)
  bool vga = true;               // 43/50-line mode gives 50 rows (else 43)
  uint32_t portReads = 0;       // reads of the CGA status port so far
  uint8_t textAttr = 7;         // console library's text attribute
  std::deque<uint8_t> keys;      // keyboard buffer of DOS key bytes
  std::deque<InputEvent> events; // mouse reports and unknown key sequences
  int selectionRow = -1;        // where the screen's selection is, 0-based;
  int selectionCol = -1;        //   -1: the screen said nothing
  int soundHz = 0;              // speaker frequency while a tone sounds, else 0
  bool statusIdle = false;      // the last input-status call said "no", and no
                                 //   key was read and no work done since
  TerminalChangeHandler terminalChange = nullptr;  // see setTerminalChangeHandler
  unsigned terminalChanges = 0;  // see terminalChanged
  Backend* backend = nullptr;    // monitor, keyboard and speaker
};

// The one machine of the process.
Machine& machine();

// Fresh power-on state (a new Machine), with the given backend attached: its
// row count, and a monochrome display when it has one. Tests call it before
// each case.
void reset(Backend* backend);

// Byte offset of cell (row, col), both 1-based, in video memory.
constexpr int cellOffset(int row, int col) { return ((row - 1) * kColumns + (col - 1)) * 2; }

// ---------------------------------------------------------------------------
// BIOS video service (INT 10h) and hardware
// ---------------------------------------------------------------------------

// AH=06h: scroll the rectangle up by `lines` rows (0 blanks it all), new rows
// blank in `attr`. Coordinates are 0-based and inclusive, as in CX/DX.
void biosScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right);
// AH=02h / AH=03h: hardware cursor position, 0-based.
void biosSetCursor(int row, int col);
void biosGetCursor(int& row, int& col);
// AH=01h / AH=03h: cursor shape (start, end scan lines).
void biosSetCursorShape(uint8_t start, uint8_t end);
// Where on the screen (1-based) the program's selection is: the cell the
// monitor's cursor stands on while the hardware cursor is hidden, for
// readers that follow the cursor. Row 0: nowhere.
void markSelection(int row, int col);
void biosGetCursorShape(uint8_t& start, uint8_t& end);
// AH=0Bh BH=0: border colour.
void biosSetBorder(uint8_t colour);
// AH=0Fh: current video mode.
uint8_t biosVideoMode();
// AX=1130h: font information; the last row's number (DL) + 1.
int biosFontRows();
// AH=12h BL=30h: select the vertical resolution of text modes (0, 1, 2).
void biosSelectScanLines(uint8_t code);
// AX=0003h: text mode 3; the row count follows the scan lines and font.
void biosSetMode3();
// AH=11h AL=10h+code: load a ROM font; the row count follows.
void biosLoadRomFont(uint8_t code);
// INT 11h and the BIOS data byte 0040h:0087h.
uint16_t biosEquipment();
uint8_t biosEgaInfo();
// IN from an I/O port (only 3DAh, the CGA status register, is wired).
uint8_t portIn(uint16_t port);

// Console library: text mode 80 x 25 colour, its 43/50-line mode, the text
// attribute and the whole-screen clear in that attribute.
void consoleTextMode80x25();
void consoleTextMode4350();
void consoleSetTextAttr(uint8_t attr);
void consoleClearScreen();

// ---------------------------------------------------------------------------
// Keyboard (DOS INT 21h AH=07h and AH=0Bh)
// ---------------------------------------------------------------------------

// Which terminal the keyboard is and the keys it keeps for itself (nothing
// known without a backend).
TerminalFacts terminalFacts();

// What the program has run when the terminal has said more of itself, so
// that what follows from its facts (which keys work) follows at once.
void setTerminalChangeHandler(TerminalChangeHandler handler);

// Called by the backend when terminalFacts() changed (the terminal's answers
// came after the start): runs the program's handler, counts the change and
// queues an InputEvent of kind Terminal, so that a screen waiting for input
// draws what it shows of the terminal again.
void terminalChanged();
// How many times terminalChanged() was called since the reset.
unsigned terminalChanges();

// An extended key reaches the buffer as two bytes, 0 and its scan code; the
// program's key codes number it this plus the scan code (F1, scan code 59:
// 1210), above every ordinary key 1..255.
inline constexpr int kExtendedKeyBase = 1151;

// AH=07h: one key byte, waiting for it (presents the screen first).
uint8_t dosReadKeyByte();
// AH=0Bh: whether a key byte is waiting. Repeated calls with nothing
// arriving wait briefly for input so that a polling loop does not spin.
bool dosInputStatus();
// Waits until a key byte or an input event is there (presents the screen
// first). Returns at once when one already is.
void waitKeyOrEvent();
// Whether a key byte is in the keyboard buffer (no wait, nothing presented).
bool keyBuffered();
// Appends DOS key bytes from the backend to the keyboard buffer.
void queueKeys(std::span<const uint8_t> bytes);
// Takes the oldest input event; false when there is none.
bool takeEvent(InputEvent& event);
// The oldest input event, left in the queue; nullptr when there is none.
const InputEvent* peekEvent();
// Queues an event from the backend; the oldest are dropped beyond a few
// dozen, so that events no screen reads cannot pile up.
void queueEvent(InputEvent event);

// Marks that the program did other work since the last input-status call,
// so the next call answers at once. Called by every key read.
void noteActivity();

// ---------------------------------------------------------------------------
// Speaker and time
// ---------------------------------------------------------------------------

void sound(int hz);    // start a tone
void nosound();        // stop it
void delay(int ms);    // wait, presenting the screen first

// The program's confirmation and refusal signal: 500 Hz for 100 ms.
void beep();

// ---------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------

// Ends the program: presents the screen, puts the terminal back, exits with
// `status`. The headless backend turns this into an exception for tests.
[[noreturn]] void exitProgram(int status);

}  // namespace pc
