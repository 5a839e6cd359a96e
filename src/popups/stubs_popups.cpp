// Placeholder until the shell, system information and device-error box are built.
#include "popups/critical_error.h"
#include "popups/shell.h"
#include "popups/system_info.h"

void installCriticalErrorHandler() {}
void restoreCriticalErrorVector() {}
void onShellHotKey() {}
void onSystemInfoHotKey() {}
