// fails: an ncurses call, declared by hand
extern "C" int endwin();
int probe() { return endwin(); }
