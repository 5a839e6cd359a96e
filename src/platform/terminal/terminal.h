// The real backend: a terminal as the emulated PC's monitor and keyboard.
#pragma once

#include <string>

#include "platform/backend.h"

namespace terminal {

// Takes over the terminal on standard input and output (raw mode, no flow
// control, signal handlers that put it back). Returns null and a one-line
// reason in `error` when either is not a terminal or the terminal type
// cannot be used.
pc::Backend* open(std::string& error);

}  // namespace terminal
