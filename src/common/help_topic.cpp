/*
 * Keeps views, not copies: a name passed in must be non-null, NUL-terminated and outlive its use
 * here.
 */
#include "common/help_topic.h"

#include "common/common_state.h"

const char* currentHelpTopic() { return commonState.CurrentHelpTopic.data(); }

void setCurrentHelpTopic(const char* topic) { commonState.CurrentHelpTopic = topic; }

const char* helpKeyName() { return commonState.helpKeyName.data(); }

void setHelpKeyName(const char* name) { commonState.helpKeyName = name; }
