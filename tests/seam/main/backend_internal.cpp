// fails: a backend's internal header
#include "platform/terminal/renderer.h"
