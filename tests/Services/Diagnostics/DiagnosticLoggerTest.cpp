/*
 * Checks how entries reach the daily log files: the on/off setting, the session header, the choice
 * of file by day, the text made from errors, and the refusal of a link in place of a file. The
 * fixture's logger takes its defaults, folder, session facts and crash flag from the test. An
 * entry is certain to be on disk only after flush(), so files are read through read(), which
 * flushes first; a test that inspects the disk directly must flush by itself. Header composition,
 * function names and URL redaction are also checked by direct calls.
 */
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Inherits the constructors, so the fixture can build it from the same dependencies, and calls
// submit() with an entry it has filled in itself instead of one stamped by log().
class TestLogger : public DiagnosticLogger {
public:
    using DiagnosticLogger::DiagnosticLogger;
    // Lets a test stamp an entry with a chosen time.
    void submitAt(const QDateTime& when, const QString& message) {
        // Level, category and line keep their defaults; the tests look only at the message and at
        // which file it lands in.
        DiagnosticLogEntry e;
        e.timestamp = when;
        e.message = message;
        e.file = QStringLiteral("T.cpp");
        e.function = QStringLiteral("f()");
        submit(e);
    }
};

class DiagnosticLoggerTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    QString folder = home.filePath(QStringLiteral("logs/ZuriVedizoduvu"));
    // Read when the logger asks for it, so a test must set it before startSession().
    bool crashed = false;
    SessionFacts facts = [] {
        SessionFacts f;
        f.systemName = QStringLiteral("Debian GNU/Linux 12 (kernel 6.1.0)");
        f.shortVersion = QStringLiteral("1.2.3");
        f.build = QStringLiteral("45");
        f.architecture = QStringLiteral("x86_64");
        // Slightly more than 16 GiB, so the header has to cut the value to whole units.
        f.physicalMemory = (16ull << 30) + 12345;
        f.gpuModel = QStringLiteral("unknown GPU");
        f.freeDisk = QStringLiteral("12.5GB free");
        f.screens = {{1512, 982, 2}, {1920, 1080, 1}};
        f.pid = 4242;
        f.locale = QStringLiteral("de_DE");
        f.thermal = QStringLiteral("unknown");
        return f;
    }();
    // Atomic because the callback may run on another thread than the test that reads the flag.
    std::atomic<bool> factsGatheredOnMainThread = false;
    // Declared last on purpose: its callbacks read the members above through this. Members are
    // destroyed in reverse order, so the logger goes first, while everything it may still call on
    // exists.
    TestLogger logger{DiagnosticLogger::Dependencies{.defaults = &defaults,
                                                     .logDirectory = folder,
                                                     .sessionFacts =
                                                         [this] {
                                                             // The flag is only ever set, never cleared, so a
                                                             // single call on the main thread is enough to fail
                                                             // the check.
                                                             if (QThread::currentThread() ==
                                                                 QCoreApplication::instance()->thread())
                                                                 factsGatheredOnMainThread = true;
                                                             return facts;
                                                         },
                                                     .screenFacts = {},
                                                     .didCrashLastSession = [this] { return crashed; }}};

    QString todayFile() const {
        // Uses the logger's own dayStamp(), so the test and the logger spell the day alike.
        return QDir(folder).filePath(QStringLiteral("zelk_") +
                                     DiagnosticLogger::dayStamp(QDateTime::currentDateTime()) +
                                     QStringLiteral(".txt"));
    }
    QString read(const QString& path) {
        // Without this, entries still waiting to be written would be missing from the text.
        logger.flush();
        return QString::fromUtf8(readTestFile(path));
    }
};

TEST_F(DiagnosticLoggerTest, SwitchedOffWritesNothingAndCreatesNoFolder) {
    defaults.set(QStringLiteral("diagnostics.enabled"), false);
    // An entry and a session start are both tried, because either could create the folder.
    logger.log(DiagnosticLogLevel::info, DiagnosticLogCategory::system, QStringLiteral("hidden"));
    logger.startSession();
    logger.flush();
    EXPECT_FALSE(QDir(folder).exists());

    // A text is no Boolean: logging is on.
    defaults.set(QStringLiteral("diagnostics.enabled"), QStringLiteral("no"));
    // The same logger obeys the changed setting, so the value is not fixed at construction.
    logger.log(DiagnosticLogLevel::info, DiagnosticLogCategory::system, QStringLiteral("shown"));
    const QString text = read(todayFile());
    EXPECT_TRUE(text.contains(QStringLiteral("] shown\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("SESSION START"))); // started while off: no header
}

TEST_F(DiagnosticLoggerTest, SessionHeaderIsWrittenOnceBeforeLaterEntries) {
    crashed = true;
    logger.startSession();
    // The repeated call must add nothing; the count at the end of the test proves it.
    logger.startSession();
    logger.log(DiagnosticLogLevel::info, DiagnosticLogCategory::lifecycle, QStringLiteral("first"));
    const QStringList lines = read(todayFile()).split(QLatin1Char('\n'));
    // Seven header lines and one entry make eight, and the indexing below needs them all. The
    // final newline adds an empty element, hence a lower bound.
    ASSERT_GE(lines.size(), 8);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("=== SESSION START ")) &&
                lines[0].endsWith(QStringLiteral(" ===")));
    EXPECT_EQ(lines[1],
              QStringLiteral("Debian GNU/Linux 12 (kernel 6.1.0) | Zelk Rovozizoro 1.2.3 (45) | x86_64"));
    // 17179881529 bytes divided by 2^30 is a little over 16, printed without decimals.
    EXPECT_EQ(lines[2], QStringLiteral("16GB RAM | unknown GPU | 12.5GB free"));
    EXPECT_EQ(lines[3], QStringLiteral("2 screens (1512x982@2x, 1920x1080@1x) | PID 4242"));
    EXPECT_EQ(lines[4], QStringLiteral("Locale: de_DE | Thermal: unknown | Sandbox: NO"));
    EXPECT_EQ(lines[5], QStringLiteral("Previous crash: YES"));
    EXPECT_EQ(lines[6], QString(48, QLatin1Char('=')));
    // The entry comes after the header although the header's facts are gathered on another thread.
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral("] first")));
    EXPECT_EQ(read(todayFile()).count(QStringLiteral("SESSION START")), 1);
    // The file reads behind the facts (pci.ids, /sys) stay off the main thread.
    EXPECT_FALSE(factsGatheredOnMainThread);
}

TEST(SessionHeader, ScreenCountWordsAndSmallMemory) {
    SessionFacts f;
    // Half of a GiB is cut to 0, not rounded up or shown in a smaller unit.
    f.physicalMemory = 512ull << 20;
    EXPECT_TRUE(composeSessionHeader(f, QDateTime::currentDateTime(), false)
                    .contains(QStringLiteral("\n0GB RAM | ")));
    EXPECT_TRUE(composeSessionHeader(f, QDateTime::currentDateTime(), false)
                    .contains(QStringLiteral("\n0 screens () | PID")));
    // The scale is cut to a whole number as well, so 1.5 prints as 1x, and a single screen gets
    // the singular word.
    f.screens = {{800, 600, 1.5}};
    const QString one = composeSessionHeader(f, QDateTime::currentDateTime(), false);
    EXPECT_TRUE(one.contains(QStringLiteral("\n1 screen (800x600@1x) | PID")));
    // The header ends its own line, so the next entry starts on a new one.
    EXPECT_TRUE(one.endsWith(QStringLiteral("=\n")));
}

TEST_F(DiagnosticLoggerTest, EachEntryGoesToTheFileOfItsOwnDay) {
    const QDate day(2026, 3, 10);
    logger.submitAt(QDateTime(day, QTime(23, 59, 59, 990)), QStringLiteral("late"));
    logger.submitAt(QDateTime(day.addDays(1), QTime(0, 0, 0, 10)), QStringLiteral("early"));
    // Arrives after an entry of the next day, as can happen when threads overlap. Its own
    // timestamp must send it back to 10 March, not to the file used last.
    logger.submitAt(QDateTime(day, QTime(23, 59, 59, 995)), QStringLiteral("straggler"));
    const QString first = read(QDir(folder).filePath(QStringLiteral("zelk_2026-03-10.txt")));
    const QString second = read(QDir(folder).filePath(QStringLiteral("zelk_2026-03-11.txt")));
    // Two lines mean that returning to the earlier file appended to it instead of starting it
    // again.
    EXPECT_EQ(first.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(first.contains(QStringLiteral("] late\n")) &&
                first.contains(QStringLiteral("] straggler\n")));
    EXPECT_TRUE(second.contains(QStringLiteral("] early\n")));
}

TEST_F(DiagnosticLoggerTest, LogErrorBuildsMessageAndContextFromTheError) {
    RecordingLogger recorder;
    DiagnosticError error{QStringLiteral("CaptureError"), 7, QStringLiteral("The display is gone."),
                          QStringLiteral("X connection lost")};
    // The caller's context also holds a "code". The error's own value, 7, replaces "mine", while
    // the unrelated "id" is kept.
    recorder.logError(
        DiagnosticLogCategory::capture, error, QStringLiteral("Capture failed"),
        LogContext{{QStringLiteral("code"), QStringLiteral("mine")}, {QStringLiteral("id"), "1"}});
    // With an empty prefix the message is the error's description alone, without a leading colon.
    recorder.logError(DiagnosticLogCategory::capture,
                      DiagnosticError{QStringLiteral("D"), 1, QStringLiteral("Only.")}, QString());
    const auto entries = recorder.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, DiagnosticLogLevel::error);
    EXPECT_EQ(entries[0].message, QStringLiteral("Capture failed: The display is gone."));
    EXPECT_EQ(
        *entries[0].context,
        (LogContext{
            {"code", "7"}, {"domain", "CaptureError"}, {"id", "1"}, {"underlying", "X connection lost"}}));
    EXPECT_EQ(entries[1].message, QStringLiteral("Only."));
    // Without an underlying text the key is left out, not stored empty.
    EXPECT_FALSE(entries[1].context->contains(QStringLiteral("underlying")));
    // The entry names the file that called logError(), not the one that implements it.
    EXPECT_TRUE(entries[0].file.endsWith(QStringLiteral("DiagnosticLoggerTest.cpp")));
}

TEST(DiagnosticLogger, FunctionNamesLoseReturnTypesAndParameters) {
    EXPECT_EQ(DiagnosticLogger::functionName("void AppCoordinator::launch(int, const QString&)"),
              QStringLiteral("AppCoordinator::launch()"));
    // The space inside A<B, C> must not be taken for the end of the return type, and the trailing
    // const goes too.
    EXPECT_EQ(DiagnosticLogger::functionName("std::optional<int> A<B, C>::f() const"),
              QStringLiteral("A<B, C>::f()"));
    EXPECT_EQ(DiagnosticLogger::functionName("int main(int, char**)"), QStringLiteral("main()"));
}

TEST_F(DiagnosticLoggerTest, LoggedErrorsLoseTheQueriesOfTheirUrls) {
    // Both texts of the error carry a URL, since the message and the context reach the file by
    // different ways.
    logger.logError(
        DiagnosticLogCategory::cloud,
        DiagnosticError{QStringLiteral("NSURLErrorDomain"), -1001,
                        QStringLiteral("GET https://bucket.example/key?X-Amz-Signature=5ig failed"),
                        QStringLiteral("at https://oauth.example/token?access_token=t0k3n#frag")},
        QStringLiteral("Upload failed"));
    const QString text = read(todayFile());
    // The cut ends at the space after the URL, so the word "failed" survives.
    EXPECT_TRUE(text.contains(QStringLiteral("Upload failed: GET https://bucket.example/key failed")));
    EXPECT_TRUE(text.contains(QStringLiteral("at https://oauth.example/token")));
    // Parameter names and the fragment must vanish as well, not only the values.
    for (const char* secret : {"X-Amz-Signature", "5ig", "access_token", "t0k3n", "frag"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    EXPECT_EQ(redactUrlQueries(QStringLiteral("no url here")), QStringLiteral("no url here"));
}

} // namespace

// A link planted where the day's file goes is not followed: nothing reaches what it points to.
TEST_F(DiagnosticLoggerTest, ADayFileThatIsALinkIsRefused) {
    // The folder is made by hand because the link has to be there before the logger first writes.
    QDir().mkpath(folder);
    const QString target = home.filePath(QStringLiteral("elsewhere.txt"));
    writeTestFile(target, "kept\n");
    ASSERT_TRUE(QFile::link(target, todayFile()));
    logger.log(DiagnosticLogLevel::info, DiagnosticLogCategory::system, QStringLiteral("secret-ish"));
    logger.flush();
    EXPECT_EQ(readTestFile(target), "kept\n");

    // Removes the link itself, not its target. A refused entry must not stop the logger for good:
    // the next one creates a real file.
    QFile::remove(todayFile());
    logger.log(DiagnosticLogLevel::info, DiagnosticLogCategory::system, QStringLiteral("after"));
    EXPECT_TRUE(read(todayFile()).contains(QStringLiteral("] after\n"))) << "a real file is written again";
}
