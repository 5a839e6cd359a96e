// A subsystem reaching past the machine into the terminal backend, by every
// spelling, and into ncurses, POSIX and the top of src/.
#include "platform/pc/pc.h"
#include "platform/dos/files.h"
#include "platform/terminal/renderer.h"
#include <platform/terminal/tty.h>
#include "../platform/terminal/tty.h"
#include <ncurses.h>
#include <unistd.h>
#include "program_state.h"
#include "screen.h"
#include <cstdio>
#include "mo_cfg_version.h"
int row() { return ui_state.screen.cursor_row; }  // ui/'s own record: allowed
void reset_ui_state();  // a longer name holding the record's: allowed
