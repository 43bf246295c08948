#include "Platform/Foundation/ProcessMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The resident kilobytes of this executable's mappings, read-only and writable apart.
struct Resident {
    long readOnly = 0, writable = 0;
};

// The resident kilobytes of the mappings of the first file whose path `matches`.
template <typename Matches> Resident residentOf(Matches matches) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    EXPECT_TRUE(smaps.open(QIODevice::ReadOnly));
    static const QRegularExpression header(
        QStringLiteral("^[0-9a-f]+-[0-9a-f]+ (\\S+) \\S+ \\S+ \\S+\\s*(.*)$"));
    Resident r;
    bool ours = false, writable = false;
    QString file;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const auto m = header.match(line); m.hasMatch()) {
            if (file.isEmpty() && matches(m.captured(2)))
                file = m.captured(2);
            ours = !file.isEmpty() && m.captured(2) == file;
            writable = m.captured(1).contains(QLatin1Char('w'));
        } else if (ours && line.startsWith(QLatin1String("Rss:"))) {
            (writable ? r.writable : r.readOnly) +=
                line.mid(4).trimmed().section(QLatin1Char(' '), 0, 0).toLong();
        }
    }
    return r;
}

Resident residentOfExecutable() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return residentOf([&](const QString& path) { return path == exe; });
}

// Relocated data the release must not touch: a table of pointers the loader filled in.
const std::string first = "first", second = "second";
const std::vector<const std::string*> relocated{&first, &second};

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

TEST(ProcessMemory, ReleasingGivesBackTheExecutablesCodeAndKeepsItsDataAndItsCodeWorking) {
    const Resident before = residentOfExecutable();
    ASSERT_GT(before.readOnly, 0);
    const std::size_t released = ProcessMemory::releaseUnusedPages();
    const Resident after = residentOfExecutable();
    EXPECT_GT(released, 0u);
    EXPECT_LT(after.readOnly, before.readOnly)
        << "before " << before.readOnly << " KB, after " << after.readOnly;
    // Code and constants come back on use; the written and relocated pages were never let go.
    EXPECT_EQ(*relocated[0] + *relocated[1], "firstsecond");
    EXPECT_GE(after.writable, before.writable);
    EXPECT_GT(ProcessMemory::releaseUnusedPages(), 0u); // and again, as after each closed window
}

// The code of a library loaded after the launch's release goes too (a closed video editor leaves
// the codecs' behind), and comes back on use; the launch's libraries keep theirs.
TEST(ProcessMemory, ReleasingGivesBackTheCodeOfLibrariesLoadedSinceTheLaunch) {
    ProcessMemory::releaseUnusedPages(); // the launch's, in case this test runs alone
    void* bz2 = ::dlopen("libbz2.so.1.0", RTLD_NOW | RTLD_LOCAL);
    if (!bz2)
        GTEST_SKIP() << "no libbz2 to load";
    const auto version = reinterpret_cast<const char* (*)()>(::dlsym(bz2, "BZ2_bzlibVersion"));
    ASSERT_NE(version, nullptr);
    const std::string said = version();
    Dl_info where{};
    ASSERT_NE(::dladdr(reinterpret_cast<const void*>(version), &where), 0);
    const auto loaded = [](const QString& path) { return path.contains(QLatin1String("/libbz2.so")); };
    const auto launch = [](const QString& path) { return path.contains(QLatin1String("/libQt6Core.so")); };
    const Resident before = residentOf(loaded), launchBefore = residentOf(launch);
    ASSERT_GT(before.readOnly, 0);
    ProcessMemory::releaseUnusedPages();
    const Resident after = residentOf(loaded), launchAfter = residentOf(launch);
    EXPECT_LT(after.readOnly, before.readOnly)
        << "before " << before.readOnly << " KB, after " << after.readOnly;
    // Its headers too: the release reads none after giving their page back.
    EXPECT_FALSE(pagePresent(where.dli_fbase));
    EXPECT_GE(launchAfter.readOnly, launchBefore.readOnly);
    EXPECT_EQ(version(), said);
    EXPECT_GE(after.writable, before.writable);
    ::dlclose(bz2);
}
