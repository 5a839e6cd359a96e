// fails: a backend's internal header named by a macro
#define H "../../../src/platform/terminal/tty.h"
#include H
