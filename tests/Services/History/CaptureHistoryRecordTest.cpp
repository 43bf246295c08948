/*
 * Checks how CaptureHistoryRecord converts to and from database rows and JSON, formats its
 * duration and finds its thumbnail, and how the history setting is read. sample() supplies a
 * record with its optional fields filled in, and tests change single fields of it. Row tests go
 * out through databaseValues() and back through fromRow(), which works only while the value order
 * matches the columns of the table.
 */
#include "HistoryTestSupport.h"
#include "Services/History/HistorySettings.h"

#include <gtest/gtest.h>

namespace {

CaptureHistoryRecord sample() {
    CaptureHistoryRecord r;
    // Each call makes a new id, so two samples never compare equal; a test that needs an equal
    // record copies one.
    r.id = QUuid::createUuid();
    r.filePath = QStringLiteral("/captures/Shot 1.png");
    r.fileName = QStringLiteral("Shot 1.png");
    r.captureType = CaptureHistoryType::video;
    r.fileSize = 1234567;
    // The 345 milliseconds make a round trip fail if it keeps whole seconds only.
    r.capturedAt = QDateTime(QDate(2024, 3, 9), QTime(10, 11, 12, 345), Qt::UTC);
    r.width = 1920;
    r.height = 1080;
    r.duration = 12.5;
    r.thumbnailPath = QStringLiteral("/thumbs/x.jpg");
    return r;
}

TEST(CaptureHistoryRecordTest, FormatsDurations) {
    // Fractions are cut off, not rounded: 59.99 gives 00:59s. Hours appear from 3600 seconds on
    // and do not roll over into days: 90061 = 25 * 3600 + 60 + 1 gives 25:01:01s.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00s"},      {59.99, "00:59s"},  {65.9, "01:05s"},    {3599, "59:59s"},
                 {3600, "1:00:00s"}, {3725, "1:02:05s"}, {90061, "25:01:01s"}};
    for (const auto& c : cases) {
        CaptureHistoryRecord r;
        r.duration = c.seconds;
        EXPECT_EQ(r.formattedDuration(), QString::fromLatin1(c.text)) << c.seconds;
    }
    // Absent, negative, NaN and infinite durations give no text at all, unlike zero, which is
    // formatted.
    for (std::optional<double> none : {std::optional<double>(), std::optional<double>(-1),
                                       std::optional<double>(NAN), std::optional<double>(INFINITY)}) {
        CaptureHistoryRecord r;
        r.duration = none;
        EXPECT_EQ(r.formattedDuration(), std::nullopt);
    }
}

TEST(CaptureHistoryRecordTest, RowRoundTripKeepsEveryFieldAndEqualityComparesAll) {
    HistoryFixture f;
    CaptureHistoryRecord r = sample();
    CaptureHistoryRecord other = r;
    other.isDeleted = true;
    EXPECT_NE(r, other);
    // The second record needs its own id because id is the primary key. With its optional fields
    // reset, it checks that NULL columns come back as unset.
    CaptureHistoryRecord sparse = r;
    sparse.id = QUuid::createUuid();
    sparse.width.reset();
    sparse.height.reset();
    sparse.duration.reset();
    sparse.thumbnailPath.reset();
    // The INSERT names no columns, so the 11 values must come in the table's own order. The first
    // failing insert returns its error, which makes the assertion fail.
    ASSERT_TRUE(f.pool()->writeTransaction([&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
        for (const auto& rec : {r, sparse})
            if (auto x = db.execute(
                    QStringLiteral("INSERT INTO captureHistoryRecord VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                    rec.databaseValues());
                !x)
                return x;
        return {};
    }));
    auto rows = f.pool()->read<std::vector<DatabaseRow>>([](DatabaseConnection& db) {
        // "duration IS NULL" is 0 for the full record and 1 for the sparse one, so the full record
        // comes back first.
        return db.fetchAll(QStringLiteral("SELECT * FROM captureHistoryRecord ORDER BY duration IS NULL"));
    });
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(CaptureHistoryRecord::fromRow((*rows)[0]).value(), r);
    EXPECT_EQ(CaptureHistoryRecord::fromRow((*rows)[1]).value(), sparse);
    auto fromJson = CaptureHistoryRecord::fromJson(r.toJson());
    ASSERT_TRUE(fromJson);
    EXPECT_EQ(*fromJson, r);
}

TEST(CaptureHistoryRecordTest, ARowWithAnUnknownTypeOrBadValuesIsRefused) {
    HistoryFixture f;
    const struct {
        const char* column;
        DatabaseValue value;
    } cases[] = {{"captureType", QStringLiteral("movie")},
                 {"captureType", qint64(1)},
                 {"capturedAt", QStringLiteral("yesterday")},
                 {"fileSize", nullptr},
                 {"id", QByteArray(5, 'x')},
                 {"width", QStringLiteral("wide")}};
    for (const auto& c : cases) {
        // One value of a valid row is replaced per case, so a refusal can be traced to that
        // column. Text in width is refused even though the column may be NULL: a wrong type is not
        // treated as absent.
        std::vector<DatabaseValue> values = sample().databaseValues();
        const qsizetype index = CaptureHistoryRecord::columnNames().indexOf(QLatin1String(c.column));
        values[std::size_t(index)] = c.value;
        // Building the row by hand allows a null fileSize, which the table's NOT NULL column would
        // reject.
        DatabaseRow row(std::make_shared<const QStringList>(CaptureHistoryRecord::columnNames()), values);
        EXPECT_FALSE(CaptureHistoryRecord::fromRow(row)) << c.column;
    }
}

TEST(CaptureHistoryRecordTest, ThumbnailURLOnlyWhileTheFileExists) {
    TempHome home;
    CaptureHistoryRecord r = sample();
    r.thumbnailPath = home.filePath(QStringLiteral("t.jpg"));
    // The path is set but no file exists yet. The same record gives a URL after the write below,
    // so the disk is consulted on each call.
    EXPECT_EQ(r.thumbnailURL(), std::nullopt);
    writeTestFile(*r.thumbnailPath, "jpg");
    EXPECT_EQ(r.thumbnailURL(), QUrl::fromLocalFile(*r.thumbnailPath));
    EXPECT_EQ(r.idString(), r.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(systemIconName(CaptureHistoryType::gif), QStringLiteral("photo.stack"));
}

TEST(CaptureHistoryRecordTest, HistoryEnabledReadsOnlyBooleans) {
    TempHome home;
    UserDefaults defaults(home.filePath(QStringLiteral("d.json")));
    EXPECT_TRUE(zurivedizoduvuHistoryEnabled(defaults));
    defaults.set(HistorySettings::enabled.name(), false);
    EXPECT_FALSE(zurivedizoduvuHistoryEnabled(defaults));
    // A stored string is ignored and the default of true applies, whereas the integer 0 below is
    // read as false.
    defaults.set(HistorySettings::enabled.name(), QStringLiteral("false"));
    EXPECT_TRUE(zurivedizoduvuHistoryEnabled(defaults));
    defaults.set(HistorySettings::enabled.name(), qint64(0));
    EXPECT_FALSE(zurivedizoduvuHistoryEnabled(defaults));
}

} // namespace
