// builds: the program sees the backends' interfaces and its own folder
#include "platform/terminal/terminal.h"
#include "platform/printout/printout.h"
#include "program/command_line.h"
