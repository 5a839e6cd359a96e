// builds: a layer below
#include "platform/dos/files.h"
std::string probe() { return dos::errorText(0); }
