// fails: a backend the program's library does not link
#include "platform/printout/printout.h"
