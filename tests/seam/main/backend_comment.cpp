// fails: a backend's internal header after a comment
#include /**/ "platform/terminal/tty.h"
