// The colour selection screen: the 23 colour items beside a live mock-up of
// the editor's screen.
#pragma once

// Runs the screen until ESC or ALT-X.
void runColorScreen();
