// fails: a layer above
#include "popups/help.h"
