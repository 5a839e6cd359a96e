// fails: a backend's internal header, in angle brackets
#include <platform/terminal/tty.h>
