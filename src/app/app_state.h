// The configuration program core's state, all of it, and its reset:
// - `KeyTable` and `FunctionKeyCodes` (key_catalogue.h): the keys and the
//   current binding of each editor function;
// - `TaggedKey` (key_editor.h): the key the editor has tagged;
// - `ConfigFileSlots`, `configWriteFailed`, `configWriteError` and the last
//   search's result (common/config_file.h): the text files open and how the save in
//   progress went;
// - `CurrentHelpTopic` (common/help_topic.h): the topic that F1 shows.
#pragma once

// Puts all of it back to its values at program load, closing whatever file
// is still open.
void resetAppState();
