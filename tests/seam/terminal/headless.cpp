// fails: another backend
#include "platform/headless/headless.h"
