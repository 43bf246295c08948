#pragma once

#include <cstddef>

// Memory the process no longer uses, handed back to the system.
namespace ProcessMemory {

// The allocator's free pages, and the pages of the executable's read-only segments (its code,
// constants and the relocation tables only the loader read): start-up and a closed window used
// them, an idle process needs few, and any it needs again come back from the file on first touch.
// The segments the loader relocated (RELRO and data) are left alone. Returns the bytes of the
// read-only segments given back.
std::size_t releaseUnusedPages();

// Large buffers (a screen's image, its encoded file) get pages of their own that go back to the
// system when they are freed. The allocator would otherwise raise that bound to the largest buffer
// freed so far and carve the next whole-screen images out of its heaps, where they stay resident
// after a burst of captures until a release; and a release cannot come after every late free.
void keepLargeBuffersOutOfTheHeap();

} // namespace ProcessMemory
