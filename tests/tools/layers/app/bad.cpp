// The top subsystem on the terminal's description database.
#include <term.h>
#include <string>
#include "ui/ui_state.h"
// ui_state named in a comment: allowed
int row() { return ui_state.screen.cursor_row; }
void keep(const AppState& a = appState);
