// The top subsystem on the terminal's description database.
#include <term.h>
#include <string>
