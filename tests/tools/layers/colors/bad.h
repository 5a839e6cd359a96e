// A colour-screen source that reaches up into app/: the include check must
// report it.
#include "app/start.h"
#include "ui/screen.h"
