#include "common/common_state.h"

#include "common/error_box.h"
#include "common/help_topic.h"
#include "platform/dos/files.h"

CommonState commonState;

dos::File* (&ConfigFileSlots)[kConfigFileSlots] = commonState.ConfigFileSlots;
const char*& CurrentHelpTopic = commonState.CurrentHelpTopic;
MessageSink& messageSink = commonState.messageSink;

void resetCommonState() {
  for (dos::File* f : commonState.ConfigFileSlots)
    if (f) dos::close(f);
  commonState = CommonState{};
}
