// The one-line message box of the program's screens.
#pragma once

#include "platform/dos/files.h"
#include "ui/keyboard.h"

// Shows `message` in a framed black-on-grey box centred on rows 10 to 12 and
// waits for one key, which it returns.
KeyCode showErrorBox(const char* message);

// Where the boxes' messages go instead of the screen, for a run without one
// (nullptr: the screen). The box then waits for no key and returns ESC.
// The shared services' state record holds it (common_state.h).
using MessageSink = void (*)(const char* message);
extern MessageSink& messageSink;

// Tells the user that saving `path` failed and why (`result`), in the box of
// showErrorBox.
void reportSaveFailure(const char* path, const dos::SaveResult& result);
