// fails: a backend's internal header after a comment
#include /**/ "../../../src/platform/terminal/tty.h"
