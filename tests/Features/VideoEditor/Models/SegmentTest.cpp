/*
 * Checks the zoom and speed segments of the editor: what their constructors clamp, how they format
 * for display, and how they pass through JSON. The two ways of making a segment differ on purpose:
 * construction forces each value into its range, while decoding keeps numbers as stored and is
 * strict only about the shape of the object. The helper and the fixed id below keep the cases
 * short and make the encoded id predictable.
 */
#include "Features/VideoEditor/Models/SpeedSegment.h"
#include "Features/VideoEditor/Models/ZoomSegment.h"
#include "support/EnglishTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

ZR_TESTS_IN_ENGLISH();

namespace {

// Written in upper case without braces, the form toJson is expected to produce. QUuid's own
// default text is lower case with braces, so the encoder has to convert.
const QUuid segmentId = QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// The follow speed and focus margin given here lie within their ranges, so a case changes only
// through the arguments it passes.
ZoomSegment zoom(double start, double duration, double level = 2, QPointF center = {0.5, 0.5},
                 ZoomType type = ZoomType::manual) {
    return ZoomSegment({.id = segmentId,
                        .startTime = start,
                        .duration = duration,
                        .zoomLevel = level,
                        .zoomCenter = center,
                        .zoomType = type,
                        .followSpeed = 0.6,
                        .focusMargin = 0.5,
                        .isEnabled = true});
}

} // namespace

TEST(ZoomSegment, CreationClampsEachValue) {
    // The ranges shown by these rows: start at least 0, duration 0.5 to 30, level 1 to 4, each
    // centre coordinate 0 to 1. NaN falls to the lower bound. Infinity goes to the upper bound
    // where there is one; the start has none, so an infinite start becomes 0.
    struct Case {
        ZoomSegment made;
        double start, duration, level, x, y;
    } cases[] = {
        {zoom(1, 45), 1, 30, 2, 0.5, 0.5},
        {zoom(1, 0.1), 1, 0.5, 2, 0.5, 0.5},
        {zoom(-3, 2, 0.5), 0, 2, 1, 0.5, 0.5},
        {zoom(0, 2, 9, {1.2, -0.3}), 0, 2, 4, 1, 0},
        {zoom(notANumber, notANumber, notANumber, {notANumber, notANumber}), 0, 0.5, 1, 0, 0},
        {zoom(infinite, infinite, infinite, {infinite, -infinite}), 0, 30, 4, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.made.startTime, c.start);
        EXPECT_EQ(c.made.duration, c.duration);
        EXPECT_EQ(c.made.zoomLevel, c.level);
        EXPECT_EQ(c.made.zoomCenter.x(), c.x);
        EXPECT_EQ(c.made.zoomCenter.y(), c.y);
    }
    // Follow speed and focus margin have their own limits: 5 comes down to 1.0 and 0.01 comes up
    // to 0.2.
    const ZoomSegment s({.id = segmentId,
                         .startTime = 0,
                         .duration = 1,
                         .zoomLevel = 2,
                         .zoomCenter = {},
                         .zoomType = ZoomType::auto_,
                         .followSpeed = 5,
                         .focusMargin = 0.01,
                         .isEnabled = true});
    EXPECT_EQ(s.followSpeed, 1.0);
    EXPECT_EQ(s.focusMargin, 0.2);
    // A plain min/max chain can let NaN through, because comparisons with it are false; it has to
    // end at the lower bound, 0.2.
    EXPECT_EQ(ZoomSegment({.id = segmentId,
                           .startTime = 0,
                           .duration = 1,
                           .zoomLevel = 2,
                           .zoomCenter = {},
                           .zoomType = ZoomType::auto_,
                           .followSpeed = notANumber,
                           .focusMargin = notANumber,
                           .isEnabled = true})
                  .followSpeed,
              0.2);
}

TEST(ZoomSegment, ContainsClampsAndFormats) {
    const ZoomSegment s = zoom(2, 3);
    // The interval is half-open: a start of 2 and a duration of 3 cover 2 up to but not including
    // 5, so adjoining segments never both contain their shared edge.
    EXPECT_TRUE(s.contains(2));
    EXPECT_TRUE(s.contains(4.999));
    EXPECT_FALSE(s.contains(5));
    EXPECT_FALSE(s.contains(1.999));

    // Cutting at 3 s would leave only 0.2 s, under the minimum of 0.5, so the start moves back to
    // 2.5 instead.
    const ZoomSegment late = zoom(2.8, 2).clamped(3);
    EXPECT_EQ(late.startTime, 2.5);
    EXPECT_EQ(late.duration, 0.5);
    EXPECT_EQ(zoom(1, 2).clamped(10), zoom(1, 2));
    // The video is shorter than the minimum duration. Its length wins: the segment starts at 0 and
    // lasts 0.3, which the constructor alone would have raised to 0.5.
    const ZoomSegment onShortVideo = zoom(1, 2).clamped(0.3);
    EXPECT_EQ(onShortVideo.startTime, 0);
    EXPECT_DOUBLE_EQ(onShortVideo.duration, 0.3);

    // German writes a decimal comma, so a formatter that followed the default locale would give
    // "1,5x". The default is global to the process and is put back below for the tests that
    // follow.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(zoom(0, 1, 3).formattedZoomLevel(), QStringLiteral("3x"));
    EXPECT_EQ(zoom(0, 1, 1.5).formattedZoomLevel(), QStringLiteral("1.5x"));
    // 2.25 is exact in binary, so this is a true tie and goes to the even digit, 2.2 rather than
    // 2.3.
    EXPECT_EQ(zoom(0, 1, 2.25).formattedZoomLevel(), QStringLiteral("2.2x")) << "printf's rounding of a tie";
    QLocale::setDefault(QLocale::c());

    EXPECT_EQ(displayName(ZoomType::auto_), QStringLiteral("Auto"));
    EXPECT_EQ(displayName(ZoomType::manual), QStringLiteral("Manual"));
}

TEST(ZoomSegment, AutoFocusSettingsClampAgain) {
    ZoomSegment manual = zoom(0, 1, 3);
    // The fields can be written directly, which bypasses the constructor's clamping;
    // autoFocusSettings therefore has to clamp again, giving 1.0 and 0.2.
    manual.followSpeed = 7;
    manual.focusMargin = 0;
    const AutoFocusSettings settings = manual.autoFocusSettings();
    // This flag follows the zoom type, not the segment's own isEnabled, which is true here.
    EXPECT_FALSE(settings.isEnabled);
    EXPECT_EQ(settings.zoomLevel, 3);
    EXPECT_EQ(settings.followSpeed, 1.0);
    EXPECT_EQ(settings.focusMargin, 0.2);
    EXPECT_TRUE(zoom(0, 1, 2, {}, ZoomType::auto_).autoFocusSettings().isEnabled);
}

TEST(ZoomSegment, JsonRoundTripKeepsStoredValuesUnclamped) {
    ZoomSegment s = zoom(1.25, 3, 2.5, {0.2, 0.7}, ZoomType::auto_);
    const QJsonObject json = s.toJson();
    EXPECT_EQ(json.value("id").toString(), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(json.value("zoomCenter").toArray(), (QJsonArray{0.2, 0.7}));
    EXPECT_EQ(json.value("zoomType").toString(), QStringLiteral("auto"));
    // Through text, as documents store it.
    const auto back = ZoomSegment::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
    ASSERT_TRUE(back) << back.error().toStdString();
    EXPECT_EQ(*back, s);
    // Equal segments must hash alike, or lookups in Qt's hashed containers would miss them.
    EXPECT_EQ(qHash(*back), qHash(s));

    // 100 is over the duration limit of 30 and 0.25 under the level limit of 1. Both come back
    // unchanged, so code that uses decoded segments can't assume the constructor's ranges.
    QJsonObject longOne = json;
    longOne["duration"] = 100;
    longOne["zoomLevel"] = 0.25;
    const auto decoded = ZoomSegment::fromJson(longOne);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->duration, 100);
    EXPECT_EQ(decoded->zoomLevel, 0.25);
}

TEST(ZoomSegment, MalformedJsonFailsAsAWhole) {
    const QJsonObject good = zoom(1, 2, 2, {0.3, 0.4}, ZoomType::manual).toJson();
    // Returns a changed copy of the valid object, so each bad case differs from it in one key; an
    // undefined value removes the key.
    const auto with = [&](const char* key, QJsonValue value) {
        QJsonObject o = good;
        if (value.isUndefined())
            o.remove(QLatin1String(key));
        else
            o.insert(QLatin1String(key), value);
        return o;
    };
    // Decoding is all or nothing: a missing key, an unknown key, a value of another JSON type, a
    // type name in the wrong case, a centre that isn't a pair of numbers, or an id in braces each
    // refuse the whole object.
    const QJsonObject bad[] = {
        with("focusMargin", QJsonValue::Undefined),
        with("zoomCenter", QJsonValue::Undefined),
        with("extra", 1),
        with("startTime", QStringLiteral("1")),
        with("isEnabled", 1),
        with("zoomType", QStringLiteral("Auto")),
        with("zoomType", QStringLiteral("MANUAL")),
        with("zoomCenter", QJsonArray{0.5}),
        with("zoomCenter", QJsonObject{{"x", 0.5}, {"y", 0.5}}),
        with("id", QStringLiteral("not-a-uuid")),
        with("id", QStringLiteral("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}")),
    };
    for (const QJsonObject& o : bad)
        EXPECT_FALSE(ZoomSegment::fromJson(o))
            << QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    // The case of the id's hex digits is free on reading, though writing uses upper case.
    EXPECT_TRUE(ZoomSegment::fromJson(with("id", QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"))));
}

TEST(SpeedSegment, CreationFormattingAndCoding) {
    // The lower limits: start 0, duration 0.5, rate 0.25.
    const SpeedSegment s(segmentId, -1, 0.2, 0.1, true);
    EXPECT_EQ(s.startTime, 0);
    EXPECT_EQ(s.duration, 0.5);
    EXPECT_EQ(s.rate, 0.25);
    EXPECT_EQ(SpeedSegment(segmentId, 0, 100, 20, true).duration, 100) << "no upper bound";
    EXPECT_EQ(SpeedSegment(segmentId, 0, 100, 20, true).rate, 8);
    // With no upper bound to stop at, an infinite duration falls back to the minimum of 0.5,
    // unlike a zoom's, which becomes 30.
    EXPECT_EQ(SpeedSegment(segmentId, notANumber, infinite, notANumber, true).duration, 0.5);

    // At most two decimals, with trailing zeros and a bare point dropped: 4 gives "4x" and 1/3
    // gives "0.33x".
    struct Case {
        double rate;
        const char* text;
    } formats[] = {{0.25, "0.25x"}, {0.5, "0.5x"}, {0.75, "0.75x"},
                   {1.5, "1.5x"},   {4, "4x"},     {1.0 / 3, "0.33x"}};
    for (const auto& c : formats)
        EXPECT_EQ(SpeedSegment(segmentId, 0, 1, c.rate, true).formattedRate(), QLatin1String(c.text))
            << c.rate;

    const SpeedSegment stored(segmentId, 4, 2, 2, false);
    const QJsonObject json = stored.toJson();
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // order of writing.
    EXPECT_EQ(json.keys(), (QStringList{"duration", "id", "isEnabled", "rate", "startTime"}));
    EXPECT_EQ(SpeedSegment::fromJson(json), stored);
    QJsonObject missing = json;
    missing.remove("rate");
    QJsonObject wrongType = json;
    wrongType["isEnabled"] = QStringLiteral("false");
    QJsonObject extra = json;
    extra["zoomLevel"] = 2;
    for (const QJsonObject& o : {missing, wrongType, extra})
        EXPECT_FALSE(SpeedSegment::fromJson(o));
    // 0.01 is under the constructor's minimum of 0.25, yet decoding keeps it.
    QJsonObject slow = json;
    slow["rate"] = 0.01;
    EXPECT_EQ(SpeedSegment::fromJson(slow)->rate, 0.01) << "stored as read";
}
