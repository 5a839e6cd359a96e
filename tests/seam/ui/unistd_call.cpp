// fails: a POSIX call without a system list
#include <unistd.h>
int probe() { return isatty(0); }
