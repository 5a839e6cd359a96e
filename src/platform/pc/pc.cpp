#include "platform/pc/pc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

void blankVideo() {
  for (int i = 0; i < kColumns * kMaxRows; ++i) {
    theMachine.video[i * 2] = ' ';
    theMachine.video[i * 2 + 1] = 0x07;
  }
}

void setRows(int rows) {
  theMachine.rows = std::clamp(rows, 1, kMaxRows);
  blankVideo();
  theMachine.cursor_row = 0;
  theMachine.cursor_col = 0;
}

}  // namespace

Machine& machine() { return theMachine; }

void reset(Backend* backend) {
  Machine& m = theMachine;
  m.backend = backend;
  blankVideo();
  int rows = backend ? backend->fontRows() : 25;
  m.rows = (rows < 25 || rows > kMaxRows) ? 25 : rows;
  bool mono = backend && backend->monochrome();
  m.video_mode = mono ? 7 : 3;
  m.equipment = mono ? 0x0030 : 0x0020;
  m.ega_info = 0x60;
  m.vga = true;
  m.cursor_row = m.cursor_col = 0;
  m.cursor_start = mono ? 12 : 6;
  m.cursor_end = mono ? 13 : 7;
  m.border = 0;
  m.scan_line_code = 2;
  m.font_code = 4;
  m.port_reads = 0;
  m.text_attr = 7;
  m.keys.clear();
  m.events.clear();
  m.sound_hz = 0;
  m.status_idle = false;
}

// ---------------------------------------------------------------------------
// BIOS video service
// ---------------------------------------------------------------------------

void biosScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  Machine& m = theMachine;
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, m.rows - 1);
  right = std::min(right, kColumns - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (lines <= 0 || lines >= height) lines = height;
  int width = (right - left + 1) * 2;
  for (int r = top; r + lines <= bottom; ++r)
    std::memmove(&m.video[cellOffset(r + 1, left + 1)], &m.video[cellOffset(r + lines + 1, left + 1)],
                 width);
  for (int r = bottom - lines + 1; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      m.video[cellOffset(r + 1, c + 1)] = ' ';
      m.video[cellOffset(r + 1, c + 1) + 1] = attr;
    }
}

void biosSetCursor(int row, int col) {
  theMachine.cursor_row = row;
  theMachine.cursor_col = col;
}

void biosGetCursor(int& row, int& col) {
  row = theMachine.cursor_row;
  col = theMachine.cursor_col;
}

void biosSetCursorShape(uint8_t start, uint8_t end) {
  theMachine.cursor_start = start;
  theMachine.cursor_end = end;
}

void biosGetCursorShape(uint8_t& start, uint8_t& end) {
  start = theMachine.cursor_start;
  end = theMachine.cursor_end;
}

void biosSetBorder(uint8_t colour) { theMachine.border = colour; }

uint8_t biosVideoMode() { return theMachine.video_mode; }

int biosFontRows() { return theMachine.rows; }

void biosSelectScanLines(uint8_t code) { theMachine.scan_line_code = code; }

void biosSetMode3() {
  Machine& m = theMachine;
  // Mode 3 loads the font that fits the selected resolution: 25 rows.
  m.font_code = m.scan_line_code == 2 ? 4 : 1;
  setRows(25);
}

void biosLoadRomFont(uint8_t code) {
  Machine& m = theMachine;
  m.font_code = code;
  setRows(scanLines(m.scan_line_code) / fontHeight(code));
}

uint16_t biosEquipment() { return theMachine.equipment; }

uint8_t biosEgaInfo() { return theMachine.ega_info; }

uint8_t portIn(uint16_t port) {
  if (port != 0x3DA) return 0xFF;
  // Bit 0 (display enable off: horizontal retrace) alternates every two reads.
  uint32_t n = theMachine.port_reads++;
  return static_cast<uint8_t>((n >> 1) & 1);
}

void consoleTextMode80x25() {
  theMachine.scan_line_code = 2;
  theMachine.font_code = 4;
  setRows(25);
}

void consoleTextMode4350() {
  Machine& m = theMachine;
  m.scan_line_code = m.vga ? 2 : 1;
  m.font_code = 2;
  setRows(m.vga ? 50 : 43);
}

void consoleSetTextAttr(uint8_t attr) { theMachine.text_attr = attr; }

void consoleClearScreen() {
  Machine& m = theMachine;
  biosScrollUp(0, m.text_attr, 0, 0, m.rows - 1, kColumns - 1);
  biosSetCursor(0, 0);
}

// ---------------------------------------------------------------------------
// Keyboard
// ---------------------------------------------------------------------------

uint8_t dosReadKeyByte() {
  Machine& m = theMachine;
  if (m.keys.empty()) {
    m.backend->present();
    // A reader of keys alone: mouse events meanwhile were meant for no one.
    m.events.clear();
    while (m.keys.empty()) m.backend->waitInput(-1);
    m.events.clear();
  }
  uint8_t b = m.keys.front();
  m.keys.pop_front();
  noteActivity();
  return b;
}

bool dosInputStatus() {
  Machine& m = theMachine;
  if (!m.keys.empty()) return true;
  m.backend->present();
  // A repeated "no" waits a little for input instead of answering at once.
  bool arrived = m.backend->waitInput(m.status_idle ? 30 : 0);
  bool waiting = arrived && !m.keys.empty();
  m.status_idle = !waiting;
  return waiting;
}

void waitKeyOrEvent() {
  Machine& m = theMachine;
  if (!m.keys.empty() || !m.events.empty()) return;
  m.backend->present();
  while (m.keys.empty() && m.events.empty()) m.backend->waitInput(-1);
  noteActivity();
}

bool keyBuffered() { return !theMachine.keys.empty(); }

void queueKeys(std::span<const uint8_t> bytes) {
  theMachine.keys.insert(theMachine.keys.end(), bytes.begin(), bytes.end());
}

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
  if (m.events.size() >= kMaxEvents) m.events.pop_front();
  m.events.push_back(std::move(event));
}

void noteActivity() { theMachine.status_idle = false; }

// ---------------------------------------------------------------------------
// Speaker and time
// ---------------------------------------------------------------------------

void sound(int hz) { theMachine.sound_hz = hz; }

void nosound() { theMachine.sound_hz = 0; }

void delay(int ms) {
  Machine& m = theMachine;
  m.backend->present();
  if (m.sound_hz > 0)
    m.backend->tone(m.sound_hz, ms);
  else
    m.backend->sleep(ms);
  noteActivity();
}

void beep() {
  sound(500);
  delay(100);
  nosound();
}

// ---------------------------------------------------------------------------
// Leaving
// ---------------------------------------------------------------------------

void exitProgram(int status) {
  if (theMachine.backend) {
    theMachine.backend->present();
    theMachine.backend->shutdown(status);
  }
  std::exit(status);
}

}  // namespace pc
