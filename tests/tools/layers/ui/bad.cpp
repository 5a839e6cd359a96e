// A subsystem reaching past the machine into the terminal backend.
#include "platform/pc/pc.h"
#include "platform/dos/files.h"
#include "platform/terminal/renderer.h"
