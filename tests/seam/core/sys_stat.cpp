// fails: a system header beyond its system list
#include <sys/stat.h>
