// fails: the program's own folder, above every layer
#include "program/program_state.h"
