// fails: ncurses outside the terminal backend
#include <term.h>
