// fails: a layer above
#include "platform/dos/files.h"
