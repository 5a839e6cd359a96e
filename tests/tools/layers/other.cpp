// A source at the top of src/ beside main.cpp: no backend either.
#include "app/start.h"
#include "platform/printout/printout.h"
#include <sys/stat.h>
