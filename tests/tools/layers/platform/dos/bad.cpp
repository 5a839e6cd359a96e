// The DOS services reaching for a backend; the machine below is allowed.
#include "platform/dos/files.h"
#include "platform/pc/pc.h"
#include "platform/terminal/terminal.h"
#include <unistd.h>
#include <sys/stat.h>
#include <ncursesw/curses.h>
