// fails: a backend's internal header by a path with ../
#include "../../../src/platform/terminal/renderer.h"
