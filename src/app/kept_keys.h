// The keys the terminal keeps for itself: the key editor marks them in its
// grid, says why, and asks before it binds a function to one. Where the
// terminal keeps F1, SHIFT-F1 opens the help as well.
#pragma once

#include <string>

#include "ui/key_codes.h"

// The mark before a kept key's name in the grid (code page 437 "¬").
inline constexpr char kKeptKeyMark = static_cast<char>(0xAA);

// Why the terminal keeps the key the grid names `name` ("xfce4-terminal
// keeps F1 (opens its help)"), or an empty string when it reaches the
// program.
std::string keptKeyReason(const char* name);

// The key that opens the help besides F1 where the terminal keeps F1, and
// 0 where F1 arrives.
KeyCode spareHelpKey();

// What the status row says about opening the help there (empty where F1
// arrives).
std::string spareHelpNote();

// The name of the key that opens the help here: the hot key MO.KEY gives
// the help, or the spare one where the terminal keeps that; empty when none
// works.
const char* workingHelpKey();

// Follows what the terminal keeps: the spare help hot key (slot 3), and the
// help key that the title rows name (the one MO.KEY gives the help, or
// the spare one where the terminal keeps that). Run at the start, after
// MO.KEY is read, and whenever the terminal says more of itself.
void followTerminal();
