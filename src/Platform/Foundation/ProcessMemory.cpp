#include "ProcessMemory.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace ProcessMemory {

namespace {

int releaseReadOnlySegments(dl_phdr_info* info, size_t, void* data) {
    // The first object listed is the executable itself.
    const auto page = static_cast<ElfW(Addr)>(::sysconf(_SC_PAGESIZE));
    auto& released = *static_cast<std::size_t*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // A writable segment holds relocated and written data: its pages are the only copy.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
            continue;
        // Whole pages inside the segment only, never one it shares with a neighbour.
        const ElfW(Addr) start = (info->dlpi_addr + segment.p_vaddr + page - 1) & ~(page - 1);
        const ElfW(Addr) end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) & ~(page - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader gives the segment as an address number.
        if (end > start && ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            released += end - start;
    }
    return 1;
}

} // namespace

std::size_t releaseUnusedPages() {
    ::malloc_trim(0);
    std::size_t released = 0;
    ::dl_iterate_phdr(releaseReadOnlySegments, &released);
    return released;
}

void keepLargeBuffersOutOfTheHeap() {
    // A fixed bound also fixes the heap's trim threshold at its default, so freed tops go back too.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

} // namespace ProcessMemory
