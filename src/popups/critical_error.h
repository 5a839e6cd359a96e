// The program's answer to device errors: a framed "Abort or Retry (A/R)?"
// box in the middle of the screen, in place of DOS's own prompt.
#pragma once

#include <cstdint>

#include "platform/dos/critical.h"

// Keeps the current vector (in the pop-up utilities' state record,
// popups_state.h) and points the
// vector at criticalErrorHandler. Calls alternate with the restore, install
// first.
void installCriticalErrorHandler();
// Points the vector back at the one kept.
void restoreCriticalErrorVector();

// Called by DOS with the error code (its low byte: 0..12 in DOS's
// numbering) when a device fails; shows the box, waits for A or R and
// answers 1 (retry) or 2 (abort). On abort it also clears the text area,
// shows the cursor and restores the vector, since the program is ending.
int criticalErrorHandler(int errorCode);

// Draws the box with the error number and its message on rows 10 to 14.
void showCriticalErrorBox(int16_t errorCode);

// The message for a DOS error code.
const char* criticalErrorMessage(int errorCode);

// Copy the characters and attributes of a screen rectangle (columns left to
// right, rows top to bottom, both included) into `buffer`, two bytes a cell,
// row after row, or write them back from it.
void saveScreenRect(int left, int top, int right, int bottom, uint8_t* buffer);
void restoreScreenRect(int left, int top, int right, int bottom, const uint8_t* buffer);

