#include "Platform/Foundation/ProcessMemory.h"

#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Whether the page holding `address` is mapped in this process now (the kernel's page map).
bool pagePresent(const void* address) {
    QFile map(QStringLiteral("/proc/self/pagemap"));
    if (!map.open(QIODevice::ReadOnly))
        return true;
    quint64 entry = 0;
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    if (!map.seek(qint64(quintptr(address) / page * sizeof entry)) ||
        map.read(reinterpret_cast<char*>(&entry), sizeof entry) != sizeof entry)
        return true;
    return entry >> 63;
}

// The allocator's heaps (arenas), as it reports them.
int heapCount() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    ::malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")); ++at)
        ++count;
    std::free(text);
    return count;
}

// Many threads allocating at once (a movie's decoder threads, then the next movie's) share the
// bounded heaps instead of leaving one each behind. Exits with 0 when they did.
[[noreturn]] void allocateFromManyThreadsAtOnce() {
    ProcessMemory::shareOneHeapAmongThreads();
    const int before = heapCount();
    constexpr int threads = 32;
    std::barrier allHold(threads + 1);
    std::barrier counted(threads + 1);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&] {
            void* block = std::malloc(64 * 1024); // below the mapping bound: from a heap
            std::memset(block, 1, 64 * 1024);
            allHold.arrive_and_wait();
            counted.arrive_and_wait();
            std::free(block);
        });
    allHold.arrive_and_wait();
    const int during = heapCount();
    counted.arrive_and_wait();
    for (auto& t : running)
        t.join();
    std::fprintf(stderr, "heaps before %d, with %d threads allocating %d\n", before, threads, during);
    std::exit(during <= std::max(before, ProcessMemory::threadHeapBound) ? 0 : 1);
}

} // namespace

// In a process of its own, so that the heaps of the tests before count for nothing.
TEST(ProcessMemory, ThreadsAllocatingAtOnceShareTheBoundedHeaps) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(allocateFromManyThreadsAtOnce(), ::testing::ExitedWithCode(0), "");
}

namespace {

// The flags the kernel shows for the mapping that holds `address`.
QByteArray flagsOfMappingAt(const void* address) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    bool holds = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        bool from = false, to = false;
        const quintptr start = range.value(0).toULongLong(&from, 16),
                       end = range.value(1).toULongLong(&to, 16);
        if (range.size() == 2 && from && to)
            holds = start <= quintptr(address) && quintptr(address) < end;
        else if (holds && line.startsWith("VmFlags:"))
            return line.mid(8) + ' ';
    }
    return {};
}

// A file mapped private and read, 48 pages, each filled with its number.
struct MappedFile {
    static constexpr int pages = 48;
    QTemporaryFile file;
    std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    char* at = nullptr;

    MappedFile() {
        if (!file.open())
            return;
        for (char i = 0; i < pages; ++i)
            file.write(QByteArray(qsizetype(page), i));
        file.flush();
        void* mapped = ::mmap(nullptr, pages * page, PROT_READ, MAP_PRIVATE, int(file.handle()), 0);
        at = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
    }
    ~MappedFile() {
        if (at)
            ::munmap(at, pages * page);
    }
};

} // namespace

// What the heaps freed goes back to the system, counted as the kernel counts anonymous memory;
// the pages of a file stay mapped (giving them back gains the machine nothing: they stay cached).
TEST(ProcessMemory, ReleasingGivesBackTheHeapsFreePagesAndLeavesFilePagesMapped) {
    if (::dlsym(RTLD_DEFAULT, "__asan_init"))
        GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's";
    ProcessMemory::releaseUnusedPages(); // as the launch's, before the file is read
    const MappedFile file;
    ASSERT_TRUE(file.at);
    volatile char seen = 0;
    for (int i = 0; i < MappedFile::pages; ++i)
        seen = file.at[std::size_t(i) * file.page];
    // Small blocks come from the heap; the last one kept holds the heap's top where it is, so the
    // free pages are in its middle, where only a trim finds them.
    constexpr int blocks = 8192;
    constexpr std::size_t blockBytes = 4000;
    std::vector<void*> taken;
    for (int i = 0; i < blocks; ++i) {
        taken.push_back(std::malloc(blockBytes));
        std::memset(taken.back(), 1, blockBytes);
    }
    for (int i = 0; i + 1 < blocks; ++i)
        std::free(taken[std::size_t(i)]);
    const long before = long(ProcessMemory::anonymousResidentBytes() / 1024);
    const std::size_t released = ProcessMemory::releaseUnusedPages();
    const long after = long(ProcessMemory::anonymousResidentBytes() / 1024);
    std::free(taken.back());
    const long freedKb = long(blocks * blockBytes / 1024);
    EXPECT_LT(after, before - freedKb / 2) << "before " << before << " KB, after " << after;
    EXPECT_GT(released, std::size_t(freedKb / 2) * 1024);
    for (int i = 0; i < MappedFile::pages; ++i)
        EXPECT_TRUE(pagePresent(file.at + std::size_t(i) * file.page)) << "page " << i;
    (void)seen;
}

// A range a library asked huge pages for (an encoder's buffers) takes none after the release: the
// kernel's collapse would fill its freed pages again. So do the heap's anonymous ranges.
TEST(ProcessMemory, ReleasingStopsHugePagesInAnonymousRanges) {
    constexpr std::size_t bytes = std::size_t(8) << 20;
    void* asked = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    void* plain = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(asked, MAP_FAILED);
    ASSERT_NE(plain, MAP_FAILED);
    ASSERT_EQ(::madvise(asked, bytes, MADV_HUGEPAGE), 0);
    std::memset(asked, 1, bytes);
    std::memset(plain, 1, bytes);
    ASSERT_TRUE(flagsOfMappingAt(asked).contains(" hg ")) << flagsOfMappingAt(asked).toStdString();
    ProcessMemory::releaseUnusedPages();
    for (void* range : {asked, plain}) {
        const QByteArray flags = flagsOfMappingAt(range);
        EXPECT_TRUE(flags.contains(" nh ") && !flags.contains(" hg ")) << flags.toStdString();
        EXPECT_EQ(static_cast<const char*>(range)[bytes - 1], 1) << "the range's bytes went";
    }
    ::munmap(asked, bytes);
    ::munmap(plain, bytes);
}

namespace {

// One thread maps a file where the release will look, reads it, unmaps it, maps anonymous memory at
// the same place, writes it and reads it back, again and again, while the release runs beside it.
// Exits with 0 when no written byte was lost; in a process of its own, so that the release beside
// it is not the first.
[[noreturn]] void releaseBesideAThreadThatMaps() {
    ProcessMemory::releaseUnusedPages();
    const MappedFile file;
    if (!file.at)
        std::exit(2);
    const std::size_t bytes = MappedFile::pages * file.page;
    std::atomic<bool> stop = false;
    std::atomic<long> lost = 0, rounds = 0;
    std::thread mapper([&] {
        void* place = nullptr;
        while (!stop) {
            void* mapped = ::mmap(place, bytes, PROT_READ, MAP_PRIVATE | (place ? MAP_FIXED_NOREPLACE : 0),
                                  int(file.file.handle()), 0);
            if (mapped == MAP_FAILED) {
                place = nullptr;
                continue;
            }
            place = mapped;
            volatile char seen = 0;
            for (std::size_t at = 0; at < bytes; at += file.page)
                seen = static_cast<const char*>(mapped)[at];
            (void)seen;
            ::munmap(mapped, bytes);
            void* ours = ::mmap(place, bytes, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
            if (ours == MAP_FAILED) {
                place = nullptr;
                continue;
            }
            auto* written = static_cast<unsigned char*>(ours);
            for (std::size_t at = 0; at < bytes; at += file.page)
                written[at] = 0xA5;
            for (int look = 0; look < 400; ++look)
                for (std::size_t at = 0; at < bytes; at += file.page)
                    if (written[at] != 0xA5) {
                        ++lost;
                        written[at] = 0xA5;
                    }
            ::munmap(ours, bytes);
            ++rounds;
        }
    });
    // Bounded in count and in time: enough rounds for the old discard to hit most runs many times.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < 1000 && std::chrono::steady_clock::now() < until; ++i)
        ProcessMemory::releaseUnusedPages();
    stop = true;
    mapper.join();
    std::fprintf(stderr, "%ld bytes lost in %ld rounds\n", lost.load(), rounds.load());
    std::exit(lost == 0 && rounds > 0 ? 0 : 1);
}

} // namespace

TEST(ProcessMemory, ReleasingBesideAThreadThatMapsLosesNoneOfItsBytes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(releaseBesideAThreadThatMaps(), ::testing::ExitedWithCode(0), "");
}
