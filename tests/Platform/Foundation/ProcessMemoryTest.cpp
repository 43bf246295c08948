#include "Platform/Foundation/ProcessMemory.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The resident kilobytes of this executable's mappings, read-only and writable apart.
struct Resident {
    long readOnly = 0, writable = 0;
};

Resident residentOfExecutable() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    EXPECT_TRUE(smaps.open(QIODevice::ReadOnly));
    static const QRegularExpression header(
        QStringLiteral("^[0-9a-f]+-[0-9a-f]+ (\\S+) \\S+ \\S+ \\S+\\s*(.*)$"));
    Resident r;
    bool ours = false, writable = false;
    for (const QByteArray& raw : smaps.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (const auto m = header.match(line); m.hasMatch()) {
            ours = m.captured(2) == exe;
            writable = m.captured(1).contains(QLatin1Char('w'));
        } else if (ours && line.startsWith(QLatin1String("Rss:"))) {
            (writable ? r.writable : r.readOnly) +=
                line.mid(4).trimmed().section(QLatin1Char(' '), 0, 0).toLong();
        }
    }
    return r;
}

// Relocated data the release must not touch: a table of pointers the loader filled in.
const std::string first = "first", second = "second";
const std::vector<const std::string*> relocated{&first, &second};

} // namespace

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
