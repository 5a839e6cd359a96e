// The help topic that F1 shows.
#pragma once

// The name of the help topic that F1 shows (the shared services' state
// record's CurrentHelpTopic, common_state.h): always one of the static topic
// names. Start-up and the configuration screens set it, the help hot key
// reads it.
const char* currentHelpTopic();
void setCurrentHelpTopic(const char* topic);
