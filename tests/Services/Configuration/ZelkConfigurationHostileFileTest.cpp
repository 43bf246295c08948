// Files made to hurt the reader: each one is read or refused with a clear error, at once, and
// neither the settings nor the file change.
#include "ConfigurationServiceFixture.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Configuration/ZelkConfigurationAutoImporter.h"
#include "Services/Configuration/ZelkConfigurationExporter.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "support/FakeConfigurationStores.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace hostile_files {

QString repeated(const char* piece, int times) {
    return QString::fromUtf8(piece).repeated(times);
}

// One document and what two readers should make of it: the parser test goes by parseError and the
// import test by importError. They differ for a text that is valid TOML but holds a value the
// settings refuse.
struct HostileCase {
    const char* name;
    QString text;
    // Empty: the parser reads the text. Otherwise the start of its error, and what the import says.
    QString parseError;
    // Empty: the import test passes over the case, as it deals with refusals alone.
    QString importError;
};

QList<HostileCase> hostileCases() {
    const QString head = QStringLiteral("schema_version = 1\n");
    // Just under the file limit, in short lines of their own keys.
    QString big = head;
    // One round adds 55 characters plus the digits of i, about 60 at this size. A round starts
    // only with more than 64 left, so the last one still ends below the limit. The text is plain
    // ASCII, so characters and bytes are the same number.
    for (int i = 0; big.size() < ZelkConfigurationService::maximumFileSize - 64; ++i)
        big += QStringLiteral("[x%1]\nvalue = \"%2\"\n").arg(i).arg(QString(40, u'v'));
    const QString deep = QStringLiteral("Invalid TOML at line 2: nested deeper than 32 levels: ");
    // The order matters: the parser test picks the long flat array by its index, 4. The case with
    // 33 brackets is one level over the limit of 32, while the flat array shows that length alone
    // is no reason to refuse.
    return {
        {"a key of 100,000 parts", head + u'a' + repeated(".a", 99999) + QStringLiteral(" = 1"), deep, deep},
        {"a header of 100,000 parts", head + QStringLiteral("[a") + repeated(".a", 99999) + u']', deep, deep},
        {"arrays nested 100,000 deep",
         head + QStringLiteral("a = ") + repeated("[", 100000) + repeated("]", 100000), deep, deep},
        {"arrays nested 33 deep", head + QStringLiteral("a = ") + repeated("[", 33) + repeated("]", 33), deep,
         deep},
        {"an array open over 100,000 lines",
         head + QStringLiteral("a = [\n") + repeated("1,\n", 100000) + u']',
         {},
         {}},
        {"an array open to the end over 100,000 lines",
         head + QStringLiteral("a = [\n") + repeated("[1,\n", 100000), deep, deep},
        {"a document just under 1 MiB", big, {}, {}},
        {"a template of raw control characters",
         head + QStringLiteral("[capture.naming]\nscreenshot_template = \"") + QString(200000, QChar(0x01)) +
             u'"',
         {},
         QStringLiteral("capture.naming.screenshot_template must be at most 4096 characters long")},
    };
}

TEST(ZelkConfigurationHostileFiles, TheParserReadsOrRefusesEachWithAShortClearError) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.name);
        const auto parsed = SimpleTOMLParser::parse(c.text);
        if (c.parseError.isEmpty()) {
            // The message after << is evaluated only on failure, when there is an error to
            // describe.
            EXPECT_TRUE(parsed.has_value()) << parsed.error().description().left(300).toStdString();
            continue;
        }
        ASSERT_FALSE(parsed.has_value());
        const QString description = parsed.error().description();
        EXPECT_TRUE(description.startsWith(c.parseError)) << description.left(300).toStdString();
        // The offending lines run to 200,000 characters, so a description that quoted them whole
        // would flood a log or a dialog.
        EXPECT_LT(description.size(), 300) << "the message shows the start of the line, not all of it";
    }
    const auto array = SimpleTOMLParser::parse(hostileCases()[4].text);
    ASSERT_TRUE(array.has_value());
    // The comma after the last element is allowed and adds none, so 100,000 lines give 100,000
    // elements.
    EXPECT_EQ(array->value(QStringLiteral("a"))->asArray()->size(), 100000);
}

// A document nested as deep as allowed still reads.
TEST(ZelkConfigurationHostileFiles, NestingUpToTheLimitReads) {
    const int most = SimpleTOMLParser::maximumDepth;
    // With the limit at 32 the header has 31 parts, and the key k makes 32.
    const QString header = QStringLiteral("[") + repeated("t.", most - 2) + QStringLiteral("t]\nk = 1\n");
    // The key a sits under the same header and holds 32 nested arrays. It is still read, so the
    // depth of arrays is counted apart from the depth of the path.
    const QString arrays = QStringLiteral("a = ") + repeated("[", most) + u'1' + repeated("]", most);
    const auto parsed = SimpleTOMLParser::parse(header + arrays);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().description().toStdString();
    QStringList path(most - 1, QStringLiteral("t"));
    EXPECT_EQ(parsed->value(path + QStringList{QStringLiteral("k")}), SimpleTOMLValue::integer(1));
    // The key alone has 32 parts and would fit. The header [a] adds one, which makes 33.
    EXPECT_EQ(
        SimpleTOMLParser::parse(QStringLiteral("[a]\n") + repeated("b.", most - 1) + QStringLiteral("b = 1"))
            .error()
            .kind,
        SimpleTOMLError::Kind::nestedTooDeep)
        << "the header's path counts towards a key's depth";
}

struct HostileFileFixture : ConfigurationServiceFixture {
    // Lets the fake stores work on the fixture's own defaults, so that exported() sees a change
    // made through either.
    HostileFileFixture() { stores.defaults = &defaults; }

    QString exported() { return ZelkConfigurationExporter::exportTOML(defaults, stores); }
};

// The launch import and the sync after it: the error is reported, and the user's file stays as
// they wrote it for them to mend.
TEST_F(HostileFileFixture, AnImportOfEachReportsTheErrorAndWritesNothing) {
    QList<HostileCase> cases = hostileCases();
    // Seven characters longer than the limit: that many x's, plus the key, the quotes and the line
    // end. The limit belongs to ZelkConfigurationService, so the case joins this test and not the
    // shared list.
    cases.append(
        {"a document over 1 MiB",
         QStringLiteral("a = \"%1\"\n").arg(QString(ZelkConfigurationService::maximumFileSize, u'x')),
         {},
         QStringLiteral("config.toml is larger than 1 MiB")});
    for (const HostileCase& c : cases) {
        if (c.importError.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        // Taken anew in each round, because all the cases run on the same settings.
        const QString settingsBefore = exported();
        const QByteArray bytes = c.text.toUtf8();
        writeTestFile(configPath(), bytes);
        const auto result =
            ZelkConfigurationAutoImporter::applyIfNeeded(QUrl::fromLocalFile(configPath()), service);
        EXPECT_EQ(result.status, ZelkConfigurationAutoImportStatus::failed);
        // A failure arrives in one of two ways: as a message for the whole file, or as the first
        // issue of an import that ran. value(0) gives an empty issue when the list is empty, which
        // then fails the comparison instead of reading past the end.
        const QString shown =
            result.errorMessage ? *result.errorMessage : result.importResult->issues.value(0).message;
        EXPECT_TRUE(shown.startsWith(c.importError)) << shown.left(300).toStdString();
        const auto sync = service.syncManagedConfigIfSafe(QUrl::fromLocalFile(configPath()));
        // The sync may report an error or ask for confirmation. Both are accepted, as long as the
        // file below is unchanged to the byte.
        if (sync) {
            EXPECT_EQ(sync->status, ZelkConfigurationSyncStatus::needsConfirmation);
        }
        EXPECT_EQ(readTestFile(configPath()), bytes);
        EXPECT_EQ(exported().toStdString(), settingsBefore.toStdString());
    }
}

// Settings that would not fit the file are not written: a file over the limit would never be read.
TEST_F(HostileFileFixture, SettingsTooLargeForTheFileAreNotWritten) {
    // The template alone fills the limit, so the document around it must exceed it.
    defaults.set(QStringLiteral("screenshot.fileNameTemplate"),
                 QString(ZelkConfigurationService::maximumFileSize, u'x'));
    const auto sync = service.syncManagedConfigIfSafe(QUrl::fromLocalFile(configPath()));
    ASSERT_FALSE(sync.has_value());
    EXPECT_EQ(sync.error().localizedDescription(), QStringLiteral("config.toml is larger than 1 MiB"));
    // The size is judged before anything is left on disk: no file, not even a shortened one.
    EXPECT_FALSE(QFile::exists(configPath()));
}

} // namespace hostile_files
