#include "ProcessMemory.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ProcessMemory {

namespace {

// A read-only mapping of a file: code and constants of a library or of the executable, a font,
// a cache of fontconfig or of the icon theme.
struct FileMapping {
    std::uintptr_t start = 0, end = 0;
    unsigned long long offset = 0;
    std::string path;
    bool operator<(const FileMapping& other) const {
        return std::tie(start, end, offset, path) <
               std::tie(other.start, other.end, other.offset, other.path);
    }
};

std::string executablePath() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, size_t(length)) : std::string();
}

// The mappings whose pages can only be the file's own or private copies of them, never the only
// copy of data: not writable, of a file that is not a device or shared memory (a file deleted
// since keeps its pages while it is mapped).
std::vector<FileMapping> readOnlyFileMappings() {
    std::vector<FileMapping> mappings;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return mappings;
    char line[4352];
    while (std::fgets(line, sizeof line, maps)) {
        // A path longer than the line is left out, and the rest of its line with it.
        if (!std::strchr(line, '\n')) {
            int c = 0;
            while ((c = std::fgetc(maps)) != EOF && c != '\n') {
            }
            continue;
        }
        unsigned long long start = 0, end = 0, offset = 0;
        char permissions[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %7s %llx %*s %*s %n", &start, &end, permissions, &offset, &pathAt) <
                4 ||
            pathAt == 0)
            continue;
        std::string path(line + pathAt);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
            path.pop_back();
        if (permissions[0] != 'r' || permissions[1] != '-' || path.empty() || path[0] != '/' ||
            path.starts_with("/dev/") || path.starts_with("/memfd:") || path.starts_with("/SYSV"))
            continue;
        mappings.push_back({std::uintptr_t(start), std::uintptr_t(end), offset, std::move(path)});
    }
    std::fclose(maps);
    return mappings;
}

// Per page of `mapping`, whether it is mapped now from the file itself: a private copy (the
// relocated data the loader wrote before making it read-only, a library's code it relocated)
// reads as not, and stays.
std::vector<bool> filePagesPresent(int pagemap, const FileMapping& mapping, std::uintptr_t page) {
    const std::size_t pages = (mapping.end - mapping.start) / page;
    std::vector<bool> present(pages, false);
    std::vector<std::uint64_t> entries(std::min<std::size_t>(pages, 4096));
    for (std::size_t done = 0; done < pages;) {
        const std::size_t count = std::min(entries.size(), pages - done);
        const off_t at = off_t((mapping.start / page + done) * sizeof(std::uint64_t));
        const ssize_t read = ::pread(pagemap, entries.data(), count * sizeof(std::uint64_t), at);
        if (read <= 0)
            break;
        const std::size_t got = std::size_t(read) / sizeof(std::uint64_t);
        for (std::size_t i = 0; i < got; ++i) {
            constexpr std::uint64_t presentBit = 1ULL << 63, fileBit = 1ULL << 61;
            present[done + i] = (entries[i] & presentBit) && (entries[i] & fileBit);
        }
        done += got;
    }
    return present;
}

// The pages of the launch's release: what the idle tray and the launch's own windows used stays
// mapped for them at every release after; the executable's code goes at each.
std::mutex launchPagesLock;
std::optional<std::map<FileMapping, std::vector<bool>>> launchPages;

} // namespace

std::size_t releaseUnusedPages() {
    ::malloc_trim(0);
    const std::lock_guard lock(launchPagesLock);
    const bool launch = !launchPages;
    if (launch)
        launchPages.emplace();
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return 0;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::string executable = executablePath();
    std::size_t released = 0;
    // Every mapping and page is read before any is given back, since reading a library's headers
    // after its page went would fault that page and its neighbours back in.
    std::vector<std::pair<FileMapping, std::vector<bool>>> found;
    for (FileMapping& mapping : readOnlyFileMappings()) {
        std::vector<bool> present = filePagesPresent(pagemap, mapping, page);
        found.emplace_back(std::move(mapping), std::move(present));
    }
    ::close(pagemap);
    for (auto& [mapping, present] : found) {
        const bool ours = mapping.path == executable;
        if (launch && !ours)
            (*launchPages)[mapping] = present;
        const auto kept = launchPages->find(mapping);
        const auto keep = [&](std::size_t i) {
            return ours ? false : kept != launchPages->end() && kept->second[i];
        };
        // Runs of the file's own pages that no one kept.
        for (std::size_t i = 0; i < present.size();) {
            if (!present[i] || keep(i)) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < present.size() && present[j] && !keep(j))
                ++j;
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the kernel gives the mapping as an address number.
            if (::madvise(reinterpret_cast<void*>(mapping.start + i * page), (j - i) * page, MADV_DONTNEED) ==
                0)
                released += (j - i) * page;
            i = j;
        }
    }
    return released;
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
