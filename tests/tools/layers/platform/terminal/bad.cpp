// A backend on the DOS services and on another backend; its own folder and
// the machine are allowed.
#include "platform/terminal/renderer.h"
#include "platform/pc/pc.h"
#include "platform/dos/files.h"
#include "platform/headless/headless.h"
#include <term.h>
#include <termios.h>
