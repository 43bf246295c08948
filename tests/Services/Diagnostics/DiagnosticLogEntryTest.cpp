/*
 * Fixes the exact text of a log line and the raw names of levels and categories. A helper builds
 * the same entry, with a fixed time, for each row of the table, so a row varies only the message,
 * context, file or line number. Whole lines are compared, including the final newline, so a change
 * in spacing or order shows up too.
 */
#include "Services/Diagnostics/DiagnosticLogEntry.h"

#include <gtest/gtest.h>

namespace {

DiagnosticLogEntry entry(const QString& message, std::optional<LogContext> context = std::nullopt,
                         const QString& file = QStringLiteral("App/Thing.cpp"), qint64 line = 42) {
    DiagnosticLogEntry e;
    // Local time, because the line prints the local clock. The 45 milliseconds show the padding to
    // three digits: 09:05:07.045.
    e.timestamp = QDateTime(QDate(2026, 3, 10), QTime(9, 5, 7, 45), Qt::LocalTime);
    e.level = DiagnosticLogLevel::warning;
    e.category = DiagnosticLogCategory::fileAccess;
    e.message = message;
    e.file = file;
    e.function = QStringLiteral("Thing::run()");
    e.line = line;
    e.context = std::move(context);
    return e;
}

TEST(DiagnosticLogEntry, LineFormat) {
    struct Case {
        const char* name;
        DiagnosticLogEntry entry;
        const char* line;
    };
    // Only the part of the path after the last slash is printed, so "dir/" leaves the name empty.
    // An empty message keeps its separating space, which gives two spaces before the braces. Keys
    // sort by code point: A (65), a (97), b (98). Control characters are escaped so that one entry
    // stays one line, while brackets, commas and equals signs pass unchanged.
    const Case cases[] = {
        {"plain", entry(QStringLiteral("Saved")),
         "[09:05:07.045][WRN][FILE_ACCESS][Thing.cpp:42:Thing::run()] Saved\n"},
        {"empty context writes no braces", entry(QStringLiteral("Saved"), LogContext{}),
         "[09:05:07.045][WRN][FILE_ACCESS][Thing.cpp:42:Thing::run()] Saved\n"},
        {"keys sorted by code point",
         entry(QStringLiteral("m"), LogContext{{"b", "2"}, {"A", "1"}, {"a", "3"}}),
         "[09:05:07.045][WRN][FILE_ACCESS][Thing.cpp:42:Thing::run()] m {A=1, a=3, b=2}\n"},
        {"empty message", entry(QString(), LogContext{{"k", "v"}}),
         "[09:05:07.045][WRN][FILE_ACCESS][Thing.cpp:42:Thing::run()]  {k=v}\n"},
        {"file without slash", entry(QStringLiteral("m"), std::nullopt, QStringLiteral("main.cpp")),
         "[09:05:07.045][WRN][FILE_ACCESS][main.cpp:42:Thing::run()] m\n"},
        {"file ending in slash", entry(QStringLiteral("m"), std::nullopt, QStringLiteral("dir/")),
         "[09:05:07.045][WRN][FILE_ACCESS][:42:Thing::run()] m\n"},
        {"negative line", entry(QStringLiteral("m"), std::nullopt, QStringLiteral("a/b.cpp"), -3),
         "[09:05:07.045][WRN][FILE_ACCESS][b.cpp:-3:Thing::run()] m\n"},
        {"brackets and separators stay", entry(QStringLiteral("a]b}c,d=e")),
         "[09:05:07.045][WRN][FILE_ACCESS][Thing.cpp:42:Thing::run()] a]b}c,d=e\n"},
        // A crafted URL or window title cannot start a line of its own.
        {"control characters escaped",
         entry(QStringLiteral("open zurivedizoduvu://x\n[09:00:00.000][ERR][SYSTEM][x:1:f] forged"),
               LogContext{{"title", "a\r\tb\x01"}}),
         "[09:05:07.045][WRN][FILE_ACCESS][Thing.cpp:42:Thing::run()] open zurivedizoduvu://x\\n"
         "[09:00:00.000][ERR][SYSTEM][x:1:f] forged {title=a\\r\\tb\\u{01}}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.entry.toLogLine().toStdString(), c.line) << c.name;
}

TEST(DiagnosticLogEntry, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(fromRaw<DiagnosticLogLevel>(u"DBG"), DiagnosticLogLevel::debug);
    // Only the written form is accepted: neither another case nor the name of the enumerator
    // matches.
    EXPECT_EQ(fromRaw<DiagnosticLogLevel>(u"dbg"), std::nullopt);
    EXPECT_EQ(fromRaw<DiagnosticLogLevel>(u"debug"), std::nullopt);
    EXPECT_EQ(fromRaw<DiagnosticLogCategory>(u"FILE_ACCESS"), DiagnosticLogCategory::fileAccess);
    EXPECT_EQ(fromRaw<DiagnosticLogCategory>(u"fileAccess"), std::nullopt);
    // The enumerator ends in an underscore because export is a C++ keyword; the raw value does
    // not.
    EXPECT_EQ(fromRaw<DiagnosticLogCategory>(u"EXPORT"), DiagnosticLogCategory::export_);
    // A new category fails here until the count is raised.
    EXPECT_EQ(allCases<DiagnosticLogCategory>().size(), 16u);
    EXPECT_EQ(toRaw(allCases<DiagnosticLogCategory>().front()), QStringLiteral("SYSTEM"));
}

} // namespace
