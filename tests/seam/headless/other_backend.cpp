// fails: another backend
#include "platform/terminal/terminal.h"
