// fails: a layer above
#include "app/start.h"
