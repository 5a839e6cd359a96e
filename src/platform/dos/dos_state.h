// The platform's state beside the machine record (pc/pc.h's `Machine`, reset
// with pc::reset, which needs the backend to attach):
// - the DOS critical-error vector (critical.h), DOS's own handler at load;
// - the faults injected into DOS services (faults.h), none at load;
// - the clock, heap-figure and after-child sources (process.h), the
//   system's own at load.
#pragma once

namespace pc {

// Puts the state above back to its values at program load.
void resetPlatformState();

}  // namespace pc
