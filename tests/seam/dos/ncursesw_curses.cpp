// fails: ncurses outside the terminal backend
#include <ncursesw/curses.h>
