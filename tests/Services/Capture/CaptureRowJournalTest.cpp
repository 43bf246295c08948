#include "Services/Capture/CaptureRowJournal.h"

#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

using Entry = CaptureRowJournal::Entry;
using Admission = CaptureRowJournal::Admission;

const QDateTime when = QDateTime::fromMSecsSinceEpoch(1798761600123, Qt::UTC);

QByteArray journalOf(const QByteArray& rows) {
    return R"({"version":1,"rows":[)" + rows + "]}";
}

QByteArray row(const QByteArray& path, const QByteArray& kind = R"("screenshot")",
               const QByteArray& at = "1798761600123") {
    return R"({"filePath":)" + path + R"(,"kind":)" + kind + R"(,"capturedAt":)" + at + "}";
}

// Whatever was set aside beside the journal: files, folders, FIFOs.
QStringList asideIn(const QString& folder) {
    return QDir(folder).entryList({CaptureRowJournal::fileName + QStringLiteral(".damaged-*")},
                                  QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// What reads is kept row by row; a journal of another shape, cut short or holding a row that names
// no absolute path, no known kind or no time in milliseconds is reported.
TEST(CaptureRowJournal, ParsesWholeJournalsAndReportsWhatDoesNotRead) {
    const QByteArray good = row(R"("/home/u/Pictures/a.png")");
    const QByteArray whole = journalOf(good + "," + row(R"("/home/u/Videos/b.mp4")", R"("recording")"));
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype entries;
        bool whole;
    };
    QByteArray many;
    for (int i = 0; i <= CaptureRowJournal::maxRows; ++i)
        many += (i ? "," : "") + row('"' + QByteArray("/a/") + QByteArray::number(i) + ".png\"");
    const Case cases[] = {
        {"two rows", whole, 2, true},
        {"more rows than any run owes", journalOf(many), CaptureRowJournal::maxRows, false},
        {"no rows", journalOf(""), 0, true},
        {"the same file twice: the later row",
         journalOf(good + "," + row(R"("/home/u/Pictures/a.png")", R"("screenshot")", "5")), 1, true},
        {"empty", "", 0, false},
        {"cut short", whole.left(whole.size() - 20), 0, false},
        {"an array", "[" + good + "]", 0, false},
        {"another version", R"({"version":2,"rows":[)" + good + "]}", 0, false},
        {"no version", R"({"rows":[)" + good + "]}", 0, false},
        {"rows not a list", R"({"version":1,"rows":{"a":1}})", 0, false},
        {"a row not an object", journalOf(good + ",7"), 1, false},
        {"a relative path", journalOf(good + "," + row(R"("a.png")")), 1, false},
        {"an empty path", journalOf(good + "," + row(R"("")")), 1, false},
        {"a path with a NUL", journalOf(good + "," + row(R"("/tmp/a\u0000.png")")), 1, false},
        {"a path of another type", journalOf(good + "," + row("17")), 1, false},
        {"an unknown kind", journalOf(good + "," + row(R"("/a/b.gif")", R"("gif")")), 1, false},
        {"no kind", journalOf(good + R"(,{"filePath":"/a/b.png","capturedAt":5})"), 1, false},
        {"a date as text", journalOf(good + "," + row(R"("/a/b.png")", R"("screenshot")", R"("2027-01-01")")),
         1, false},
        {"a negative time", journalOf(good + "," + row(R"("/a/b.png")", R"("screenshot")", "-1")), 1, false},
        {"a fraction of a millisecond",
         journalOf(good + "," + row(R"("/a/b.png")", R"("screenshot")", "1.5")), 1, false},
        {"past the year 9999", journalOf(good + "," + row(R"("/a/b.png")", R"("screenshot")", "1e300")), 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureRowJournal::Parsed parsed = CaptureRowJournal::parse(c.bytes);
        EXPECT_EQ(parsed.entries.size(), c.entries);
        EXPECT_EQ(parsed.problems.isEmpty(), c.whole) << parsed.problems.join("; ").toStdString();
    }
    const CaptureRowJournal::Parsed parsed = CaptureRowJournal::parse(whole);
    ASSERT_EQ(parsed.entries.size(), 2);
    EXPECT_EQ(parsed.entries[0], (Entry{"/home/u/Pictures/a.png", CaptureType::screenshot, when}));
    EXPECT_EQ(parsed.entries[1].kind, CaptureType::recording);
    EXPECT_EQ(CaptureRowJournal::parse(CaptureRowJournal::serialize(parsed.entries)).entries, parsed.entries);
}

// The journal is outside input at the next start: a row may only name a regular file inside a save
// folder, where every link on the way is resolved and the file itself is no link.
TEST(CaptureRowJournal, AdmitsOnlyRegularFilesInsideTheSaveFolders) {
    QTemporaryDir dir;
    const QString saves = dir.filePath("Captures"), outside = dir.filePath("Elsewhere");
    const auto at = [&](const QString& relative) { return dir.filePath(relative); };
    writeTestFile(at("Captures/shot.png"), "png");
    writeTestFile(at("Captures/2027/deep.png"), "png");
    writeTestFile(at("Elsewhere/secret.png"), "png");
    writeTestFile(at("CapturesToo/next.png"), "png");
    ASSERT_TRUE(QFile::link(at("Elsewhere/secret.png"), at("Captures/link.png")));
    ASSERT_TRUE(QFile::link(at("Captures/shot.png"), at("Captures/inner-link.png")));
    ASSERT_TRUE(QFile::link(outside, at("Captures/away")));
    ASSERT_TRUE(QDir().mkpath(at("Captures/folder.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("Captures/fifo.png")).constData(), 0600), 0);
    // A save folder reached through a link is the folder it leads to.
    ASSERT_TRUE(QFile::link(saves, at("Pictures")));
    struct Case {
        const char* name;
        QString path;
        Admission admission;
    };
    const Case cases[] = {
        {"a capture", at("Captures/shot.png"), Admission::admitted},
        {"a capture in a sub-folder", at("Captures/2027/deep.png"), Admission::admitted},
        {"gone", at("Captures/gone.png"), Admission::gone},
        {"under a folder that is gone", at("Captures/gone/x.png"), Admission::gone},
        {"outside", at("Elsewhere/secret.png"), Admission::outsideSaveFolders},
        {"a folder whose name starts alike", at("CapturesToo/next.png"), Admission::outsideSaveFolders},
        {"up and out", at("Captures/../Elsewhere/secret.png"), Admission::outsideSaveFolders},
        {"up and back", at("Captures/2027/../shot.png"), Admission::outsideSaveFolders},
        {"relative", QStringLiteral("Captures/shot.png"), Admission::outsideSaveFolders},
        {"empty", QString(), Admission::outsideSaveFolders},
        {"a link out", at("Captures/link.png"), Admission::notRegularFile},
        {"a link within", at("Captures/inner-link.png"), Admission::notRegularFile},
        {"through a linked folder out", at("Captures/away/secret.png"), Admission::outsideSaveFolders},
        {"a folder", at("Captures/folder.png"), Admission::notRegularFile},
        {"a FIFO", at("Captures/fifo.png"), Admission::notRegularFile},
        {"the save folder itself", saves, Admission::notRegularFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureRowJournal::admit(c.path, {QString(), at("Missing"), saves}), c.admission);
    }
    EXPECT_EQ(CaptureRowJournal::admit(at("Captures/shot.png"), {at("Pictures")}), Admission::admitted);
    EXPECT_EQ(CaptureRowJournal::admit(at("Captures/shot.png"), {}), Admission::outsideSaveFolders);
}

// A later run reads what an earlier one left; each row goes once it is settled, and the file with
// its last row. A journal that does not read whole is logged and set aside with its bytes, what of
// it reads is kept, and the journal goes on.
TEST(CaptureRowJournal, OutlivesItsRunAndSetsADamagedJournalAside) {
    TempHome home;
    RecordingLogger logger;
    const QString folder = home.filePath("support");
    const QString path = QDir(folder).filePath(CaptureRowJournal::fileName);
    const Entry a{home.filePath("a.png"), CaptureType::screenshot, when};
    const Entry b{home.filePath("b.mp4"), CaptureType::recording, when.addSecs(1)};
    {
        CaptureRowJournal(path).owe({a, b});
        CaptureRowJournal next(path);
        EXPECT_EQ(next.entries(), (QList<Entry>{a, b}));
        // Owed again by a later road, a row keeps the moment it was taken.
        ASSERT_TRUE(next.owe({{a.filePath, CaptureType::screenshot, when.addSecs(5)}}));
        EXPECT_EQ(CaptureRowJournal(path).entries(), (QList<Entry>{a, b}));
        next.settle(a.filePath);
        ASSERT_TRUE(next.flush());
        EXPECT_EQ(CaptureRowJournal::parse(readTestFile(path)).entries, QList<Entry>{b});
        next.settle(b.filePath);
        ASSERT_TRUE(next.flush());
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(asideIn(folder).isEmpty());
    }
    struct Case {
        const char* name;
        std::function<void()> plant;
        QList<Entry> kept;
    };
    const QByteArray damaged = journalOf(row('"' + a.filePath.toUtf8() + '"') + R"(,{"filePath":3})");
    const Case cases[] = {
        {"a row that does not read", [&] { writeTestFile(path, damaged); }, {a}},
        {"cut short",
         [&] {
             writeTestFile(path, CaptureRowJournal::serialize({a, b}).left(30));
         },
         {}},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, {}},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, {}},
        {"too large", [&] { writeTestFile(path, QByteArray(CaptureRowJournal::maxBytes + 1, ' ')); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        for (const QString& name : asideIn(folder))
            if (!QFile::remove(QDir(folder).filePath(name)))
                QDir(QDir(folder).filePath(name)).removeRecursively();
        c.plant();
        CaptureRowJournal journal(path);
        EXPECT_EQ(journal.entries(), c.kept);
        EXPECT_TRUE(logger.contains("Pending capture rows journal damaged"));
        EXPECT_EQ(asideIn(folder).size(), 1)
            << QDir(folder).entryList(QDir::AllEntries | QDir::System).join(", ").toStdString();
        ASSERT_TRUE(journal.flush());
        EXPECT_EQ(CaptureRowJournal::parse(readTestFile(path)).entries, c.kept);
        journal.owe({b});
        EXPECT_EQ(CaptureRowJournal(path).entries(), c.kept + QList<Entry>{b});
        journal.settle(b.filePath);
        journal.settle(a.filePath);
        ASSERT_TRUE(journal.flush());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    const QString aside = QDir(folder).filePath(asideIn(folder).value(0));
    EXPECT_EQ(readTestFile(aside).size(), CaptureRowJournal::maxBytes + 1) << "the damaged bytes were lost";
}

// A journal damaged at every start keeps the newest few set aside, whatever they are, not one more
// each start.
TEST(CaptureRowJournal, KeepsOnlyTheNewestDamagedJournalsSetAside) {
    TempHome home;
    RecordingLogger logger;
    const QString folder = home.filePath("support");
    const QString path = QDir(folder).filePath(CaptureRowJournal::fileName);
    const auto damaged = [](int start) {
        return journalOf(row(R"({"start":)" + QByteArray::number(start) + "}"));
    };
    constexpr int starts = 7, kept = 3;
    for (int start = 0; start < starts; ++start) {
        if (start == 2)
            ASSERT_TRUE(QDir().mkpath(path)); // a folder, with what it holds
        else if (start == 3)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            writeTestFile(path, damaged(start));
        if (start == 2)
            writeTestFile(QDir(path).filePath("inside"), "x");
        EXPECT_TRUE(CaptureRowJournal(path).entries().isEmpty());
        EXPECT_EQ(asideIn(folder).size(), std::min(start + 1, kept)) << "after start " << start;
    }
    QList<QByteArray> left;
    for (const QString& name : asideIn(folder))
        left << (QFileInfo(QDir(folder).filePath(name)).isFile() ? readTestFile(QDir(folder).filePath(name))
                                                                 : QFile::encodeName(name));
    std::ranges::sort(left);
    QList<QByteArray> newest{damaged(4), damaged(5), damaged(6)};
    std::ranges::sort(newest);
    EXPECT_EQ(left, newest);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), kept)
        << QDir(folder).entryList(QDir::AllEntries | QDir::System).join(", ").toStdString();
}

// Whatever stands in the journal's place that is no journal file (a link to another journal, a link
// to nothing, a FIFO) is damage: set aside with the log saying why, never read through, and the
// journal written afterwards is a file of its own, this user's alone. Nothing outside changes.
TEST(CaptureRowJournal, RefusesLinksAndSpecialFilesInItsPlace) {
    TempHome home;
    RecordingLogger logger;
    const QString folder = home.filePath("support");
    const QString path = QDir(folder).filePath(CaptureRowJournal::fileName);
    const QString outside = home.filePath("elsewhere");
    const Entry a{home.filePath("a.png"), CaptureType::screenshot, when};
    const Entry b{home.filePath("b.png"), CaptureType::screenshot, when.addSecs(1)};
    const QByteArray outsideJournal = CaptureRowJournal::serialize({a});
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* problem;
    };
    const Case cases[] = {
        {"a link to another journal",
         [&] {
             writeTestFile(QDir(outside).filePath("journal.json"), outsideJournal);
             ASSERT_TRUE(QFile::link(QDir(outside).filePath("journal.json"), path));
         },
         "a symbolic link"},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(QDir(outside).filePath("journal.json"), path)); },
         "a symbolic link"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger.clear();
        QDir(folder).removeRecursively();
        QDir(outside).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(outside));
        c.plant();
        const QStringList outsideBefore = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        {
            CaptureRowJournal journal(path);
            EXPECT_TRUE(journal.entries().isEmpty());
            journal.owe({b});
            EXPECT_EQ(CaptureRowJournal(path).entries(), QList<Entry>{b});
            const QFileInfo written(path);
            EXPECT_FALSE(written.isSymLink());
            EXPECT_TRUE(written.isFile());
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            journal.settle(b.filePath);
        }
        const auto damaged = logger.entries("Pending capture rows journal damaged");
        ASSERT_EQ(damaged.size(), 1u);
        ASSERT_TRUE(damaged.front().context);
        EXPECT_EQ(damaged.front().context->value("problem"), QString::fromUtf8(c.problem));
        EXPECT_EQ(asideIn(folder).size(), 1);
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), outsideBefore);
        if (!outsideBefore.isEmpty()) {
            EXPECT_EQ(readTestFile(QDir(outside).filePath("journal.json")), outsideJournal);
        }
    }
}

// The journal is the one record of an owed row, the quit's wait for it included: a quit waits for
// a row this run is adding while it is owed, and goes on once the row is settled (from the row
// thread: the hold goes on the main thread) or left to the next start, which still finds it owed.
// A hold for a path the journal does not owe goes at once.
TEST(CaptureRowJournal, AQuitWaitsForAnOwedRowUntilItIsSettledOrLeftToTheNextStart) {
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "settled" : "left to the next start");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pending.json"));
        int ended = 0;
        AppTermination termination{[&] { ++ended; }};
        CaptureRowJournal journal(path);
        ASSERT_TRUE(journal.owe({{QStringLiteral("/owed.png"), CaptureType::screenshot, when}}));
        journal.holdQuitFor(QStringLiteral("/owed.png"), termination.hold(QStringLiteral("row"), 60000));
        journal.holdQuitFor(QStringLiteral("/never-owed.png"),
                            termination.hold(QStringLiteral("row"), 60000));
        termination.requestWithoutQuestions(QStringLiteral("SIGTERM"));
        EXPECT_FALSE(waitUntil([&] { return ended == 1; }, 300));
        if (settled)
            std::thread([&] { journal.settle(QStringLiteral("/owed.png")); }).join();
        else
            journal.letQuitGo(QStringLiteral("/owed.png"));
        EXPECT_TRUE(waitUntil([&] { return ended == 1; }));
        ASSERT_TRUE(journal.flush());
        EXPECT_EQ(CaptureRowJournal(path).contains(QStringLiteral("/owed.png")), !settled);
    }
}
