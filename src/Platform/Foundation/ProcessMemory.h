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

} // namespace ProcessMemory
