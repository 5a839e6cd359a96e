/*
 * Keeps the state of an emulated PC's text screen, keyboard and speaker in one global machine, and
 * leaves real input and output to a Backend. Screen and cursor calls change that state only; it
 * becomes visible when a key read, poll, wait or delay calls present(). Input flows the other way:
 * the backend's waitInput fills the key and event queues through queueKeys and queueEvent, and the
 * read functions empty them. reset must install a backend before the program reads, polls, waits
 * or delays, since those calls use the pointer without testing it.
 */
#include "platform/pc/pc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/pc/backend.h"

namespace pc {

namespace {

Machine theMachine;

// Height in scan lines of the ROM fonts by font code.
int fontHeight(uint8_t code) {
  switch (code) {
    case 1: return 14;
    case 2: return 8;
    default: return 16;
  }
}

int scanLines(uint8_t code) {
  switch (code) {
    case 0: return 200;
    case 1: return 350;
    default: return 400;
  }
}

void blankVideo() { theMachine.video = blankVideoMemory(); }

// Used by the mode and font changes: besides setting the row count it clears the screen and homes
// the cursor, which is kept 0-based.
void setRows(int rows) {
  theMachine.rows = std::clamp(rows, 1, kMaxRows);
  blankVideo();
  theMachine.cursorRow = 0;
  theMachine.cursorCol = 0;
}

}  // namespace

Machine& machine() { return theMachine; }

void reset(Backend* backend) {
  // Made again where it stands: assigning a new machine would build its
  // 16 000 bytes of video memory in a temporary and copy them over.
  theMachine.~Machine();
  ::new (&theMachine) Machine;
  // Nothing is carried over from the old machine, so queued keys and events are gone and a
  // terminal change handler has to be set again.
  Machine& m = theMachine;
  m.backend = backend;
  int rows = backend ? backend->fontRows() : 25;
  // A count outside 25..kMaxRows is replaced, not clamped: a terminal of 24 rows gets 25.
  m.rows = (rows < 25 || rows > kMaxRows) ? 25 : rows;
  if (backend && backend->monochrome()) {
    m.videoMode = 7;
    m.equipment = 0x0030;  // bits 4-5: 11 monochrome 80 x 25
    m.cursorStart = 12;
    m.cursorEnd = 13;
  }
}

// ---------------------------------------------------------------------------
// BIOS video service
// ---------------------------------------------------------------------------

void biosScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  // The window is 0-based with inclusive corners, clipped to the screen; cellOffset counts from 1,
  // hence the + 1 in its arguments.
  Machine& m = theMachine;
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, m.rows - 1);
  right = std::min(right, kColumns - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  // A count of 0, or one that covers the window, clears it: with lines equal to height the copy
  // loop never runs and the last loop blanks each row.
  if (lines <= 0 || lines >= height) lines = height;
  int width = (right - left + 1) * 2;
  for (int r = top; r + lines <= bottom; ++r)
    std::memmove(&m.video[cellOffset(r + 1, left + 1)], &m.video[cellOffset(r + lines + 1, left + 1)],
                 width);
  uint8_t blanks[kColumns * 2];  // one row of the window, blank
  for (int i = 0; i < width; i += 2) {
    blanks[i] = ' ';
    blanks[i + 1] = attr;
  }
  for (int r = bottom - lines + 1; r <= bottom; ++r)
    std::memcpy(&m.video[cellOffset(r + 1, left + 1)], blanks, width);
}

void biosSetCursor(int row, int col) {
  theMachine.cursorRow = row;
  theMachine.cursorCol = col;
}

void markSelection(int row, int col) {
  // Takes 1-based cells and stores them 0-based; row 0 stores -1 for both, whatever the column.
  theMachine.selectionRow = row - 1;
  theMachine.selectionCol = row > 0 ? col - 1 : -1;
}

void biosGetCursor(int& row, int& col) {
  row = theMachine.cursorRow;
  col = theMachine.cursorCol;
}

void biosSetCursorShape(uint8_t start, uint8_t end) {
  theMachine.cursorStart = start;
  theMachine.cursorEnd = end;
}

void biosGetCursorShape(uint8_t& start, uint8_t& end) {
  start = theMachine.cursorStart;
  end = theMachine.cursorEnd;
}

void biosSetBorder(uint8_t colour) { theMachine.border = colour; }

uint8_t biosVideoMode() { return theMachine.videoMode; }

int biosFontRows() { return theMachine.rows; }

// Only recorded here: the row count changes when a later mode set or font load uses it.
void biosSelectScanLines(uint8_t code) { theMachine.scanLineCode = code; }

void biosSetMode3() {
  Machine& m = theMachine;
  // Mode 3 loads the font that fits the selected resolution: 25 rows.
  m.fontCode = m.scanLineCode == 2 ? 4 : 1;
  setRows(25);
}

void biosLoadRomFont(uint8_t code) {
  Machine& m = theMachine;
  m.fontCode = code;
  // Whole rows only: 400 lines with the 8-line font give 50 rows, 350 lines give 43 (43.75 cut
  // off), and 400 with the 16-line font give 25.
  setRows(scanLines(m.scanLineCode) / fontHeight(code));
}

uint16_t biosEquipment() { return theMachine.equipment; }

uint8_t biosEgaInfo() { return theMachine.egaInfo; }

uint8_t portIn(uint16_t port) {
  if (port != 0x3DA) return 0xFF;
  // Bit 0 (display enable off: horizontal retrace) alternates every two reads.
  uint32_t n = theMachine.portReads++;
  // Counts 0, 1, 2, 3 give 0, 0, 1, 1, so a loop waiting for either state of the bit ends by its
  // third read.
  return static_cast<uint8_t>((n >> 1) & 1);
}

void consoleTextMode80x25() {
  theMachine.scanLineCode = 2;
  theMachine.fontCode = 4;
  setRows(25);
}

void consoleTextMode4350() {
  Machine& m = theMachine;
  m.scanLineCode = m.vga ? 2 : 1;
  m.fontCode = 2;
  setRows(m.vga ? 50 : 43);
}

void consoleSetTextAttr(uint8_t attr) { theMachine.textAttr = attr; }

void consoleClearScreen() {
  Machine& m = theMachine;
  biosScrollUp(0, m.textAttr, 0, 0, m.rows - 1, kColumns - 1);
  biosSetCursor(0, 0);
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

uint8_t dosReadKeyByte() {
  Machine& m = theMachine;
  // An extended key takes two calls, 0 and then the scan code; the second finds its byte buffered
  // and neither presents nor waits.
  if (m.keys.empty()) {
    m.backend->present();
    // A reader of keys alone: mouse events meanwhile were meant for no one.
    m.events.clear();
    while (m.keys.empty()) {
      // Read before the wait, since terminalChanged can run inside waitInput. The wait may also
      // end with events alone, so the loop tests the keys again.
      const unsigned changes = m.terminalChanges;
      m.backend->waitInput(-1);
      // What the terminal's word changed (its colours) shows before the key.
      if (m.terminalChanges != changes) m.backend->present();
    }
    // Drops what came in during the wait too, including the event that terminalChanged queues.
    m.events.clear();
  }
  uint8_t b = m.keys.front();
  m.keys.pop_front();
  noteActivity();
  return b;
}

TerminalFacts terminalFacts() {
  Backend* b = machine().backend;
  return b ? b->terminalFacts() : TerminalFacts{};
}

void setTerminalChangeHandler(TerminalChangeHandler handler) { theMachine.terminalChange = handler; }

void terminalChanged() {
  Machine& m = theMachine;
  // The count tells a key read of the change even though it discards events. The handler runs
  // before the event is queued, so whoever takes the event finds the handler's work done.
  ++m.terminalChanges;
  if (m.terminalChange) m.terminalChange();
  InputEvent e;
  e.kind = InputEvent::Kind::Terminal;
  queueEvent(std::move(e));
}

unsigned terminalChanges() { return theMachine.terminalChanges; }

bool dosInputStatus() {
  Machine& m = theMachine;
  if (!m.keys.empty()) return true;
  m.backend->present();
  // A repeated "no" waits a little for input instead of answering at once.
  bool arrived = m.backend->waitInput(m.statusIdle ? 30 : 0);
  // waitInput also returns true for a mouse event alone, which is not a key.
  bool waiting = arrived && !m.keys.empty();
  m.statusIdle = !waiting;
  return waiting;
}

void waitKeyOrEvent() {
  Machine& m = theMachine;
  // Takes nothing from either queue, and unlike dosReadKeyByte it keeps events that are already
  // waiting.
  if (!m.keys.empty() || !m.events.empty()) return;
  m.backend->present();
  while (m.keys.empty() && m.events.empty()) m.backend->waitInput(-1);
  noteActivity();
}

bool keyBuffered() { return !theMachine.keys.empty(); }

void queueKeys(std::span<const uint8_t> bytes) {
  theMachine.keys.insert(theMachine.keys.end(), bytes.begin(), bytes.end());
}

// The pointer is good only until that event leaves the queue: by takeEvent, by a key read that
// clears the events, or by queueEvent when the queue is full.
const InputEvent* peekEvent() { return theMachine.events.empty() ? nullptr : &theMachine.events.front(); }

bool takeEvent(InputEvent& event) {
  Machine& m = theMachine;
  if (m.events.empty()) return false;
  event = std::move(m.events.front());
  m.events.pop_front();
  return true;
}

void queueEvent(InputEvent event) {
  constexpr std::size_t kMaxEvents = 32;
  Machine& m = theMachine;
  // When 32 events are waiting the oldest makes room, so a program that takes no events does not
  // pile them up.
  if (m.events.size() >= kMaxEvents) m.events.pop_front();
  m.events.push_back(std::move(event));
}

// Makes the next dosInputStatus poll answer at once instead of waiting up to 30 ms.
void noteActivity() { theMachine.statusIdle = false; }

// ---------------------------------------------------------------------------
// Speaker and time
// ---------------------------------------------------------------------------

void sound(int hz) { theMachine.soundHz = hz; }

void nosound() { theMachine.soundHz = 0; }

void delay(int ms) {
  Machine& m = theMachine;
  m.backend->present();
  // sound() only stores the frequency; the tone is heard here, for the length of the delay.
  if (m.soundHz > 0)
    m.backend->tone(m.soundHz, ms);
  else
    m.backend->sleep(ms);
  noteActivity();
}

void beep() {
  sound(500);
  delay(100);
  // Without this the next delay would sound as well; a frequency set before the beep is lost.
  nosound();
}

// ---------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------

void exitProgram(int status) {
  // shutdown may throw instead of returning, so std::exit is reached only when it returns or there
  // is no backend.
  if (theMachine.backend) theMachine.backend->shutdown(status);
  std::exit(status);
}

}  // namespace pc
