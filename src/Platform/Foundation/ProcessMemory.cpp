#include "ProcessMemory.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace ProcessMemory {

namespace {

// Whether the loader wrote into the object's read-only segments (text relocations): their pages
// are then private copies, not the file's, and must stay.
bool hasTextRelocations(const dl_phdr_info* info) {
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_DYNAMIC)
            continue;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader gives the section as an address number.
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + segment.p_vaddr);
             d->d_tag != DT_NULL; ++d)
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL)))
                return true;
    }
    return false;
}

// The libraries loaded by the first release (the launch's): their code serves the idle tray and
// the next capture, and stays. Those loaded since (the video editor's codecs) go like the
// executable's code.
std::mutex launchLibrariesLock;
std::optional<std::set<ElfW(Addr)>> launchLibraries;

struct Walk {
    std::size_t released = 0;
    bool executable = true;
    bool first = false; // the launch's release: note the libraries, release none of them
};

int releaseReadOnlySegments(dl_phdr_info* info, size_t, void* data) {
    auto& walk = *static_cast<Walk*>(data);
    // The first object listed is the executable itself; the others are the libraries, from their
    // files, save the kernel's vDSO, which has no file behind it.
    const bool executable = std::exchange(walk.executable, false);
    if (!executable) {
        if (!info->dlpi_name || info->dlpi_name[0] != '/')
            return 0;
        if (walk.first) {
            launchLibraries->insert(info->dlpi_addr);
            return 0;
        }
        if (launchLibraries->contains(info->dlpi_addr))
            return 0;
    }
    if (hasTextRelocations(info))
        return 0;
    const auto page = static_cast<ElfW(Addr)>(::sysconf(_SC_PAGESIZE));
    // The program headers lie in the first read-only segment: every range is taken before any is
    // given back, since reading a header after its page went would fault that page and its
    // neighbours back in.
    std::vector<std::pair<ElfW(Addr), ElfW(Addr)>> ranges;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        // A writable segment holds relocated and written data: its pages are the only copy.
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
            continue;
        // Whole pages inside the segment only, never one it shares with a neighbour.
        const ElfW(Addr) start = (info->dlpi_addr + segment.p_vaddr + page - 1) & ~(page - 1);
        const ElfW(Addr) end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz) & ~(page - 1);
        if (end > start)
            ranges.emplace_back(start, end);
    }
    for (const auto& [start, end] : ranges)
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader gives the segment as an address number.
        if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            walk.released += end - start;
    return 0;
}

} // namespace

std::size_t releaseUnusedPages() {
    ::malloc_trim(0);
    const std::lock_guard lock(launchLibrariesLock);
    Walk walk;
    walk.first = !launchLibraries;
    if (walk.first)
        launchLibraries.emplace();
    ::dl_iterate_phdr(releaseReadOnlySegments, &walk);
    return walk.released;
}

void keepLargeBuffersOutOfTheHeap() {
    // A fixed bound also fixes the heap's trim threshold at its default, so freed tops go back too.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

void shareOneHeapAmongThreads() {
    // The main heap and one more: what the threads allocate between them mostly comes from their
    // own caches or from pools, so they seldom wait for each other's lock.
    ::mallopt(M_ARENA_MAX, threadHeapBound);
}

} // namespace ProcessMemory
