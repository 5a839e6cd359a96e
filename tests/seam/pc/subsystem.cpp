// fails: a subsystem
#include "ui/screen.h"
