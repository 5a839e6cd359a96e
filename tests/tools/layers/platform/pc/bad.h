// The machine reaching up into the DOS services and a subsystem.
#include "platform/pc/backend.h"
#include "platform/dos/files.h"
#include "ui/screen.h"
