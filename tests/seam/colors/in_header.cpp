// fails: a layer above, included by a header
#include "in_header.h"
