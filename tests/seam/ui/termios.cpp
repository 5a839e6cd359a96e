// fails: a system header beyond the standard library's, without a system list
#include <termios.h>
