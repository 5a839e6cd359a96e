// fails: a layer above, included by a .inc
#include "in_inc.inc"
