// The shared services' state, all of it, and its reset:
// - `ConfigFileSlots`, `configWriteFailed`, `configWriteError` and the last
//   search's result (config_file.h): the text file open and how the save in
//   progress went;
// - `CurrentHelpTopic` (help_topic.h): the topic that F1 shows;
// - `messageSink` (error_box.h): where the boxes' messages go.
#pragma once

// Puts all of it back to its values at program load, closing whatever file
// is still open.
void resetCommonState();
