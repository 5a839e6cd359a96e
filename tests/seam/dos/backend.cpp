// fails: a backend
#include "platform/terminal/terminal.h"
