// fails: an ncurses call, declared by hand
extern "C" int tigetnum(const char*);
int probe() { return tigetnum("cols"); }
