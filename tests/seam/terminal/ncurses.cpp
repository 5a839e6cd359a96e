// builds: ncurses in the terminal backend
#include <term.h>
int probe() { return tigetnum("cols"); }
