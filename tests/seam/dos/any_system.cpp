// builds: any system header, for a layer that may read them all
#include <termios.h>
