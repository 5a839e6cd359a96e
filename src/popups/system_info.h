// The live system-information window on ALT-M: free memory, the state of
// the two heaps, the date and the time, redrawn until a key is pressed.
#pragma once

#include <cstdint>

// The ALT-M handler.
void onSystemInfoHotKey();

// Reads the system clock into `dateText` ("MM-DD-YY") and `timeText`
// ("HH:MMa" or "HH:MMp", 12-hour form); each has room for 20 characters.
void formatDateTime(char* dateText, char* timeText);
