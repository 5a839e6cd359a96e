// The DOS services' state (the machine record, platform/pc/pc.h's
// `Machine`, is reset apart with pc::reset, which needs the backend to
// attach):
// - the DOS critical-error vector (critical.h), DOS's own handler at load;
// - the faults injected into DOS services (faults.h), none at load;
// - the clock, heap-figure and after-child sources (process.h), the
//   system's own at load.
#pragma once

namespace dos {

// Puts the state above back to its values at program load.
void resetDosState();

}  // namespace dos
