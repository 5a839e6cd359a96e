/*
 * Starts the current topic at "index", a pointer to static text.
 */
#include "common/help_topic.h"

const char* CurrentHelpTopic = "index";
