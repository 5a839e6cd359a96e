// fails: the DOS layer, which no backend stands on
#include "platform/dos/files.h"
