// Placeholder until the help viewer is built.
#include "popups/help.h"

void loadProgramHelp() {}
void onHelpHotKey() {}
