// builds: its own layer's header
#include "ui/screen.h"
