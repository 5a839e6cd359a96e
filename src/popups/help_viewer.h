// The help viewer: the topic lookup and the walk from page to page.
#pragma once

#include <cstdint>

// Shows help on `topicName` (empty: topic 1) until the user leaves it.
// 0 then, or -1 with a beep when no index is loaded.
int16_t showHelp(const char* topicName);
