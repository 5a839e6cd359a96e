// fails: a backend's internal header through a folder and ..
#include "ui/../platform/terminal/tty.h"
