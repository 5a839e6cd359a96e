// fails: ncurses outside the terminal backend
#include <ncurses.h>
