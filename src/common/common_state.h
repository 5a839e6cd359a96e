// The shared services' state, all of it, in one record whose default value
// is the state at program load, so that a reset is an assignment and no
// field can be left out of it. Only common/ reads and writes it; the rest of
// the program goes through common/'s functions (configFileSlot,
// currentHelpTopic, setMessageSink ...).
#pragma once

#include <string_view>

#include "common/config_file.h"
#include "common/error_box.h"

struct CommonState {
  dos::File* ConfigFileSlots[kConfigFileSlots]{};  // the open stream being read: none
  // The help topic that F1 shows: one of the static topic names, compared
  // by its text (the same name may stand at two addresses).
  std::string_view CurrentHelpTopic = "index";
  // The key the title rows name for the help (help_topic.h), one of the key
  // grid's static names.
  std::string_view helpKeyName = "F1";
  MessageSink messageSink;                // where the boxes' messages go: the screen

  bool operator==(const CommonState&) const = default;
};

// The one record of the process.
extern CommonState commonState;

// Puts the record back to its value at program load, closing whatever file
// is still open.
void resetCommonState();
