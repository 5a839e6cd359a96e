// builds: a POSIX call its system list takes in
#include <unistd.h>
int probe() { return isatty(0); }
