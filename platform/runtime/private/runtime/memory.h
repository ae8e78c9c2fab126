// Internal to the platform: the allocation-failure seam, for the platform's own allocations.
#pragma once

namespace handheld {

// True when the allocation-failure seam says that this allocation must fail (and uses the
// failure up). LocalAlloc calls it; other platform allocators the game relies on failing
// (none yet) may too.
bool ConsumeAllocationFailure();

}  // namespace handheld
