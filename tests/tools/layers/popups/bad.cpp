// A subsystem on the test backend.
#include "platform/headless/headless.h"
AppState copy() { return appState; }
