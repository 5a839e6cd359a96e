#include "platform/terminal/mouse_report.h"

#include <vector>

namespace terminal {

namespace {

using Kind = pc::InputEvent::Kind;

// The event of button code b at column x, row y, pressed or released.
std::optional<pc::InputEvent> eventOf(int b, int x, int y, bool press) {
  if (!press || (b & 32) || x < 1 || y < 1) return std::nullopt;  // releases, motion
  pc::InputEvent e;
  e.col = x;
  e.row = y;
  if (b & 64) {
    if ((b & 3) > 1) return std::nullopt;  // sideways
    e.kind = (b & 1) ? Kind::WheelDown : Kind::WheelUp;
    return e;
  }
  if ((b & 3) == 3) return std::nullopt;  // X10's release
  e.kind = Kind::Press;
  e.button = b & 3;
  return e;
}

}  // namespace

MouseMatch matchMouseReport(std::string_view in, bool x10) {
  MouseMatch m;
  if (in.size() < 3 || in[0] != '\033' || in[1] != '[') return m;
  if (in[2] == 'M' && x10) {  // X10: three bytes follow
    if (in.size() < 6) {
      m.kind = MouseMatch::Kind::Unfinished;
      return m;
    }
    auto v = [&](std::size_t i) { return static_cast<unsigned char>(in[i]) - 32; };
    m.kind = MouseMatch::Kind::Report;
    m.used = 6;
    m.event = eventOf(v(3), v(4), v(5), true);
    return m;
  }
  if (in[2] != '<') return m;
  std::vector<int> values{0};
  for (std::size_t i = 3; i < in.size(); ++i) {
    char c = in[i];
    if (c >= '0' && c <= '9') {
      if (values.back() < 100000) values.back() = values.back() * 10 + (c - '0');
    } else if (c == ';') {
      values.push_back(0);
    } else if (c == 'M' || c == 'm') {
      if (values.size() != 3) return m;
      m.kind = MouseMatch::Kind::Report;
      m.used = i + 1;
      m.event = eventOf(values[0], values[1], values[2], c == 'M');
      return m;
    } else {
      return m;
    }
  }
  return m;  // not finished yet: the decoder waits for it as for any sequence
}

void ClickCounter::count(pc::InputEvent& event, long long ms) {
  if (event.kind != Kind::Press) return;
  bool again = armed_ && last_.button == event.button && last_.row == event.row &&
               last_.col == event.col && ms - lastMs_ <= kDoubleClickMs;
  event.clicks = again ? 2 : 1;
  armed_ = !again;  // a third press starts afresh
  last_ = event;
  lastMs_ = ms;
}

}  // namespace terminal
