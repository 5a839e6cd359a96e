// Mouse reports in the terminal's input, as xterm defines them: the SGR form
// CSI < b ; x ; y M (press) or m (release) of DEC mode 1006, and the older
// X10 form CSI M b x y (three bytes, each value + 32) of a terminal that has
// mode 1000 without 1006. b: bits 0-1 the button (3: released), 4 Shift,
// 8 Meta, 16 Ctrl, 32 motion, 64 the wheel (64 up, 65 down); x and y count
// columns and rows from 1.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/pc/input_event.h"

namespace terminal {

struct MouseMatch {
  enum class Kind {
    None,        // the input does not start with a mouse report
    Unfinished,  // an X10 report whose bytes have not all come
    Report,      // a whole report of `used` bytes
  };
  Kind kind = Kind::None;
  std::size_t used = 0;
  // Report: the press or wheel turn it stands for; releases, motion and
  // sideways wheels stand for none.
  std::optional<pc::InputEvent> event;
};

// Looks for a mouse report at the start of `in`, which begins with Esc [.
// The X10 form only with `x10` (off where the terminal's F1 is CSI M).
MouseMatch matchMouseReport(std::string_view in, bool x10 = true);

// Tells double clicks: a press of the same button on the same cell as the
// press before, within kDoubleClickMs, is the second click of a double click.
class ClickCounter {
 public:
  static constexpr long long kDoubleClickMs = 400;
  // Sets event.clicks for a press at time `ms` (any steady clock).
  void count(pc::InputEvent& event, long long ms);

 private:
  bool armed_ = false;  // the last press may start a double click
  pc::InputEvent last_;
  long long lastMs_ = 0;
};

}  // namespace terminal
