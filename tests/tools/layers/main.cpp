// The entry point: the one source that attaches a backend.
#include "app/start.h"
#include "platform/terminal/terminal.h"
#include <getopt.h>
#include "program_state.h"
