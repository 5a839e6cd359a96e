// fails: a backend's internal header
#include "platform/terminal/tty.h"
