// fails: a backend
#include "platform/headless/headless.h"
