// The help topic that F1 shows.
#pragma once

// Name of the help topic that F1 shows; always one of the static topic names.
// Start-up and the configuration screens set it, the help hot key reads it.
// The shared services' state record holds it (common_state.h).
extern const char*& CurrentHelpTopic;
