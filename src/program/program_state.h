// The whole program's state, reset in one call: each subsystem's own reset,
// from DOS up. The machine record itself (platform/pc/pc.h) is reset apart,
// with pc::reset, which attaches the backend.
#pragma once

// Puts every piece of state of the program back to its value at program
// load, as if the program had just started.
void resetProgramState();
