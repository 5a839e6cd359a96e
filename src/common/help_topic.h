// The help topic that F1 shows.
#pragma once

// The name of the help topic that F1 shows (the shared services' state
// record's CurrentHelpTopic, common_state.h): always one of the static topic
// names. Start-up and the configuration screens set it, the help hot key
// reads it.
const char* currentHelpTopic();
void setCurrentHelpTopic(const char* topic);

// The name of the key that opens the help here, as the title rows name it
// ("F1", "SHIFT-F1" where the terminal keeps F1; empty: none). The
// configuration program sets it whenever its hot keys or what the terminal
// keeps change.
const char* helpKeyName();
void setHelpKeyName(const char* name);
