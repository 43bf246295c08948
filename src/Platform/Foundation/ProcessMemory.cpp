#include "ProcessMemory.h"

#include <malloc.h>

#include <cstdio>
#include <mutex>

namespace ProcessMemory {

namespace {

// The anonymous memory resident now, in bytes (the kernel's own count).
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

std::mutex releaseLock;

} // namespace

std::size_t releaseUnusedPages() {
    const std::lock_guard lock(releaseLock);
    const std::size_t before = anonymousResidentBytes();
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
