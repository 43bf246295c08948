#pragma once

#include <cstddef>

// Memory the process no longer uses, handed back to the system.
namespace ProcessMemory {

// The allocator's free pages, and the pages of the read-only segments of the executable and of
// the libraries loaded since the first call (code, constants and the relocation tables only the
// loader read): start-up and a closed window used them (a video editor, the codecs' code), an
// idle process needs few, and any it needs again come back from the file on first touch. The
// libraries loaded by the first call (the launch's) keep theirs, for the idle tray and the next
// capture; the segments the loader relocated (RELRO and data, and a library's text it relocated)
// are left alone. Returns the bytes of the read-only segments given back.
std::size_t releaseUnusedPages();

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

// How many heaps the allocator keeps at most once shareOneHeapAmongThreads has run.
inline constexpr int threadHeapBound = 2;

} // namespace ProcessMemory
