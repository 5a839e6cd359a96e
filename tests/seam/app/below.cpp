// builds: a layer below
#include "popups/help.h"
