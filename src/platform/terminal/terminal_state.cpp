#include "platform/terminal/terminal_state.h"

namespace terminal {

TerminalState terminalState;

}  // namespace terminal
