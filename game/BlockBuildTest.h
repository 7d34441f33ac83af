// Test seam of the block build: lets a test run the out-of-memory recovery
// without exhausting memory.
#pragma once

// The next `count` block build attempts run out of memory once their
// images, text and overlays are made, just before the sounds (each throws
// std::bad_alloc). 0 turns it off.
void InjectBlockBuildFailures(int count);
