#pragma once
// Counts heap allocations (malloc, calloc, realloc, aligned forms; operator new goes through
// malloc) made by one thread while counting is switched on for it. The benchmark switches it
// on from the moment the port is open until it is closed.

namespace vx20::bench {

void startCountingAllocations();
void stopCountingAllocations();
// Allocations counted since the program started, over every counting window.
long countedAllocations();

}  // namespace vx20::bench
