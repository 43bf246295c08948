#include "ProcessMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace ProcessMemory {

namespace {

// The ranges that may take huge pages: those a library asked them for, and the anonymous ones
// (the heaps) where the system gives them to every range.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> hugePageRanges() {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return ranges;
    char line[4352];
    unsigned long long start = 0, end = 0;
    bool anonymous = false;
    while (std::fgets(line, sizeof line, smaps)) {
        const bool whole = std::strchr(line, '\n');
        unsigned long long from = 0, to = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &from, &to, &pathAt) == 2 && pathAt > 0) {
            start = from;
            end = to;
            const std::string_view path(line + pathAt);
            anonymous = path.empty() || path.starts_with("[heap]") || path.starts_with("[anon:");
        } else if (std::strncmp(line, "VmFlags:", 8) == 0) {
            const std::string_view flags(line + 8);
            const bool asked = flags.find(" hg") != std::string_view::npos;
            if ((asked || anonymous) && flags.find(" nh") == std::string_view::npos)
                ranges.emplace_back(std::uintptr_t(start), std::uintptr_t(end));
        }
        // A path longer than the line: the rest of it is no header.
        while (!whole) {
            const int c = std::fgetc(smaps);
            if (c == EOF || c == '\n')
                break;
        }
    }
    std::fclose(smaps);
    return ranges;
}

std::mutex releaseLock;

} // namespace

std::size_t anonymousResidentBytes() {
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 0;
    char line[256];
    unsigned long long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "RssAnon: %llu kB", &kb) == 1)
            break;
    std::fclose(status);
    return std::size_t(kb) * 1024;
}

std::size_t releaseUnusedPages() {
    const std::lock_guard lock(releaseLock);
    const std::size_t before = anonymousResidentBytes();
    // Only the flag changes: a range another thread has mapped anew since it was read takes no
    // huge pages, and loses nothing.
    for (const auto& [start, end] : hugePageRanges())
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the kernel gives the mapping as an address number.
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_NOHUGEPAGE);
    ::malloc_trim(0);
    const std::size_t after = anonymousResidentBytes();
    return before > after ? before - after : 0;
}

std::size_t freeHeapBytes() {
    return ::mallinfo2().fordblks;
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
