#include "Platform/Foundation/ProcessMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>
#include <sys/mman.h>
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

namespace {

// A file mapped private, 48 pages, each filled with its number: wider than the neighbourhood the
// kernel maps around each page fault (64 KB).
struct MappedFile {
    static constexpr int pages = 48;
    QTemporaryFile file;
    std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    char* at = nullptr;

    explicit MappedFile(int protection) {
        if (!file.open())
            return;
        for (char i = 0; i < pages; ++i)
            file.write(QByteArray(qsizetype(page), i));
        file.flush();
        void* mapped = ::mmap(nullptr, pages * page, protection, MAP_PRIVATE, int(file.handle()), 0);
        at = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
    }
    ~MappedFile() {
        if (at)
            ::munmap(at, pages * page);
    }
    char* pageAt(std::size_t i) const { return at + i * page; }
};

// Exits with 0 when the checks pass, each failure said on stderr; in a process of its own, so that
// its first release is the launch's.
[[noreturn]] void exitWith(const std::vector<std::string>& failures) {
    for (const auto& failure : failures)
        std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(failures.empty() ? 0 : 1);
}

// Pages of files that the launch's release found in use stay (the idle tray's fonts); those
// touched since (a closed editor's) go at the next release and read the same again; a private
// copy written before the mapping turned read-only (as the loader relocates) is never let go.
[[noreturn]] void releaseFilePagesAfterTheLaunch() {
    std::vector<std::string> failures;
    const auto expect = [&](bool ok, const char* what) {
        if (!ok)
            failures.emplace_back(what);
    };
    const MappedFile font(PROT_READ);
    MappedFile relocated(PROT_READ | PROT_WRITE);
    if (!font.at || !relocated.at)
        exitWith({"the files could not be mapped"});
    std::memset(relocated.pageAt(0), 'r', relocated.page);
    ::mprotect(relocated.at, MappedFile::pages * relocated.page, PROT_READ);
    volatile char seen = *font.pageAt(0);
    ProcessMemory::releaseUnusedPages(); // the launch's
    expect(pagePresent(font.pageAt(0)), "the launch's page went at the launch's release");
    seen = *font.pageAt(32);
    expect(pagePresent(font.pageAt(32)), "a page read after the launch is not mapped");
    ProcessMemory::releaseUnusedPages();
    expect(pagePresent(font.pageAt(0)), "the launch's page went at a later release");
    expect(!pagePresent(font.pageAt(32)), "a page read after the launch stayed");
    expect(*font.pageAt(32) == 32 && *font.pageAt(0) == 0, "the file reads otherwise after the release");
    expect(pagePresent(relocated.pageAt(0)) && *relocated.pageAt(0) == 'r' &&
               *(relocated.pageAt(1) - 1) == 'r',
           "the private copy was let go");
    (void)seen;
    exitWith(failures);
}

// The code of a library loaded after the launch's release goes (a closed video editor leaves the
// codecs' behind) and comes back on use; the launch's libraries keep the code they ran then.
[[noreturn]] void releaseLibrariesLoadedSinceTheLaunch() {
    std::vector<std::string> failures;
    const auto expect = [&](bool ok, const char* what) {
        if (!ok)
            failures.emplace_back(what);
    };
    const auto launchCode = reinterpret_cast<const void*>(&qVersion);
    const std::string qt = qVersion();
    ProcessMemory::releaseUnusedPages(); // the launch's
    void* bz2 = ::dlopen("libbz2.so.1.0", RTLD_NOW | RTLD_LOCAL);
    if (!bz2)
        exitWith({});
    const auto version = reinterpret_cast<const char* (*)()>(::dlsym(bz2, "BZ2_bzlibVersion"));
    if (!version)
        exitWith({"libbz2 has no BZ2_bzlibVersion"});
    const std::string said = version();
    Dl_info where{};
    if (::dladdr(reinterpret_cast<const void*>(version), &where) == 0)
        exitWith({"dladdr knows no libbz2"});
    const auto loaded = [](const QString& path) { return path.contains(QLatin1String("/libbz2.so")); };
    const Resident before = residentOf(loaded);
    expect(before.readOnly > 0, "libbz2 has nothing resident");
    ProcessMemory::releaseUnusedPages();
    const Resident after = residentOf(loaded);
    expect(after.readOnly < before.readOnly, "the loaded library's code stayed");
    // Its headers too: the release reads none after giving their page back.
    expect(!pagePresent(where.dli_fbase), "the loaded library's headers stayed");
    expect(pagePresent(launchCode), "the launch's library lost the code it ran then");
    expect(version() == said && qVersion() == qt, "the code works otherwise after the release");
    expect(after.writable >= before.writable, "the loaded library's data went");
    ::dlclose(bz2);
    exitWith(failures);
}

} // namespace

TEST(ProcessMemory, ReleasingGivesBackTheFilePagesTouchedSinceTheLaunchAndNoPrivateCopy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(releaseFilePagesAfterTheLaunch(), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessMemory, ReleasingGivesBackTheCodeOfLibrariesLoadedSinceTheLaunch) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(releaseLibrariesLoadedSinceTheLaunch(), ::testing::ExitedWithCode(0), "");
}
