/*
 * Feeds the emulated PC scripted input and reads its screen back as text. The scripting methods
 * append steps to script_; when the program waits, the PC calls waitInput, which takes steps from
 * the front and hands their bytes and events to pc::queueKeys and pc::queueEvent. The screen
 * functions read video memory directly, so they show what the program wrote even before a present.
 * freshMachine comes first in a test: it deletes the backend of the call before, script included.
 */
#include "platform/headless/headless.h"

#include <utility>

#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"

namespace headless {

void HeadlessBackend::keys(const std::vector<uint8_t>& bytes) { script_.push_back({bytes, {}, 0, {}}); }

void HeadlessBackend::key(int keyCode) { keys(keyBytes(keyCode)); }

void HeadlessBackend::text(const std::string& ascii) {
  for (char c : ascii) keys({static_cast<uint8_t>(c)});
}

void HeadlessBackend::idle(int polls) { script_.push_back({{}, {}, polls, {}}); }

void HeadlessBackend::then(std::function<void()> action) {
  script_.push_back({{}, std::move(action), 0, {}});
}

void HeadlessBackend::event(const pc::InputEvent& e) {
  Step step;
  step.events.push_back(e);
  script_.push_back(std::move(step));
}

void HeadlessBackend::click(int row, int col, int button) {
  pc::InputEvent e;
  e.row = row;
  e.col = col;
  e.button = button;
  event(e);
}

void HeadlessBackend::doubleClick(int row, int col) {
  click(row, col);
  pc::InputEvent e;
  e.row = row;
  e.col = col;
  e.clicks = 2;
  event(e);
}

void HeadlessBackend::wheel(int row, int col, bool down) {
  pc::InputEvent e;
  e.kind = down ? pc::InputEvent::Kind::WheelDown : pc::InputEvent::Kind::WheelUp;
  e.row = row;
  e.col = col;
  event(e);
}

void HeadlessBackend::unknownSequence(const std::string& bytes) {
  pc::InputEvent e;
  e.kind = pc::InputEvent::Kind::Unknown;
  e.bytes = bytes;
  event(e);
}

void HeadlessBackend::terminalSays(pc::TerminalFacts facts) {
  Step step;
  // `terminal` is replaced before the PC is told, because the change handler that
  // pc::terminalChanged runs may ask for terminalFacts().
  step.action = [this, facts = std::move(facts)] {
    terminal = facts;
    pc::terminalChanged();
  };
  // Ending the wait lets dosReadKeyByte see the changed count and present again before the next
  // step is taken.
  step.wakes = true;
  script_.push_back(std::move(step));
}

bool HeadlessBackend::waitInput(int timeout_ms) {
  while (!script_.empty()) {
    Step& step = script_.front();
    if (step.action) {
      // The action and its flag are taken out and the step removed before the call: pop_front ends
      // the life of `step`, and an action that throws is not run again.
      auto action = std::move(step.action);
      bool wakes = step.wakes;
      script_.pop_front();
      action();
      if (wakes) return true;
      continue;
    }
    if (step.idle > 0) {
      if (timeout_ms < 0) {  // a blocking read does not idle
        script_.pop_front();
        continue;
      }
      // Each poll uses up one count: after idle(2) two polls return false, and the next one goes
      // on to the following step.
      if (--step.idle == 0) script_.pop_front();
      return false;
    }
    pc::queueKeys(step.bytes);
    for (const pc::InputEvent& e : step.events) pc::queueEvent(e);
    script_.pop_front();
    return true;
  }
  if (timeout_ms < 0) throw OutOfKeys{};
  return false;
}

HeadlessBackend& freshMachine(int rows, bool mono) {
  static HeadlessBackend* backend = nullptr;
  delete backend;
  backend = new HeadlessBackend;
  // pc::reset asks the backend for its rows and display type, so both are set before it runs.
  backend->rows = rows;
  backend->mono = mono;

  pc::reset(backend);
  return *backend;
}

std::vector<uint8_t> keyBytes(int keyCode) {
  if (keyCode > 255) return {0, static_cast<uint8_t>(keyCode - pc::kExtendedKeyBase)};
  return {static_cast<uint8_t>(keyCode)};
}

std::string rowText(int row, int from, int to) {
  std::string out;
  for (int c = from; c <= to; ++c) out += cp437::utf8Glyph(charAt(row, c));
  return out;
}

std::vector<std::string> screenText() {
  std::vector<std::string> rows;
  for (int r = 1; r <= pc::machine().rows; ++r) rows.push_back(rowText(r));
  return rows;
}

std::string trimmed(std::string text) {
  // For text that is all blanks or empty the search gives npos, and npos + 1 wraps to 0, which
  // erases everything.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<std::string> screenTrimmed() {
  std::vector<std::string> rows = screenText();
  for (std::string& row : rows) row = trimmed(std::move(row));
  return rows;
}

std::string rowTrimmed(int row, int from, int to) { return trimmed(rowText(row, from, to)); }

uint8_t attrAt(int row, int col) { return pc::machine().video[pc::cellOffset(row, col) + 1]; }

uint8_t charAt(int row, int col) { return pc::machine().video[pc::cellOffset(row, col)]; }

std::vector<uint8_t> videoSnapshot() {
  const auto& m = pc::machine();
  // Two bytes a cell, for the rows now in use only, so snapshots taken at different row counts
  // differ in length.
  return std::vector<uint8_t>(m.video.begin(), m.video.begin() + pc::kColumns * m.rows * 2);
}

}  // namespace headless
