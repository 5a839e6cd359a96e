// The shared services' state, all of it, in one record whose default value
// is the state at program load, so that a reset is an assignment and no
// field can be left out of it. The rest of the program knows the fields it
// uses by their own names too (`ConfigFileSlots`: config_file.h;
// `CurrentHelpTopic`: help_topic.h; `messageSink`: error_box.h), references
// declared there.
#pragma once

#include "common/config_file.h"
#include "common/error_box.h"

struct CommonState {
  dos::File* ConfigFileSlots[kConfigFileSlots]{};  // the open stream: none
  bool configFileWriting = false;         // it was opened for writing
  dos::SaveResult configSave;             // the save under way so far: Saved, or why it failed
  const char* CurrentHelpTopic = "index";  // the help topic that F1 shows
  MessageSink messageSink;                // where the boxes' messages go: the screen
};

// The one record of the process.
extern CommonState commonState;

// Puts the record back to its value at program load, closing whatever file
// is still open.
void resetCommonState();
