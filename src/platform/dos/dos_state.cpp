/*
 * Defines the one DOS record; a reset assigns in place, so references to its fields stay valid.
 */
#include "platform/dos/dos_state.h"

namespace dos {

DosState dosState;

void resetDosState() { dosState = DosState{}; }

}  // namespace dos
