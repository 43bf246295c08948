#pragma once

#include <cstddef>

// Memory the process no longer uses, handed back to the system.
namespace ProcessMemory {

// What the machine gains: the allocator's free pages, through its own trim, which holds the
// allocator's locks while it works, so no page it hands another thread meanwhile is touched. First
// the anonymous ranges stop taking huge pages (an encoder's frame buffers ask for them): the
// kernel's collapse would fill each freed 2-MB range again. Pages read from files are left alone:
// they stay in the page cache whoever maps them, and a range read from the mappings may hold
// another thread's new mapping the next moment. Returns the anonymous bytes given back.
std::size_t releaseUnusedPages();

// The bytes the allocator holds free in its heaps, given back to the system or not: a rise since
// a release is memory freed after it, still resident until the next.
std::size_t freeHeapBytes();

// Large buffers (a screen's image, its encoded file) get pages of their own that go back to the
// system when they are freed. The allocator would otherwise raise that bound to the largest buffer
// freed so far and carve the next whole-screen images out of its heaps, where they stay resident
// after a burst of captures until a release; and a release cannot come after every late free.
void keepLargeBuffersOutOfTheHeap();

// The threads other than the main one share a single heap of their own. Left to itself the
// allocator gives each thread that allocates at once with others a heap of its own, up to eight a
// core: the decoders' frame threads of each movie opened leave dozens behind, and a release cannot
// give back the free top of any heap but the main one. Call it before any thread starts.
void shareOneHeapAmongThreads();

// The anonymous memory resident now, in bytes: the kernel's own count.
std::size_t anonymousResidentBytes();

// How many heaps the allocator keeps at most once shareOneHeapAmongThreads has run.
inline constexpr int threadHeapBound = 2;

} // namespace ProcessMemory
