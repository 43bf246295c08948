/*
 * Checks how capture file names are made, from a template or custom name to a free name in a
 * folder. Templates are resolved for one fixed moment and context, cleaned into base names, and
 * replaced by a default when nothing usable is left. Base names then become file URLs, numbered
 * when taken and shortened to fit the file system. The fixture pins the default locale, because
 * the expected month names are English.
 */
#include "Services/Capture/CaptureOutputNaming.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 14 December 2026, 05:46:07.123 local time.
QDateTime sampleDate() {
    // Built from local calendar fields and not from an epoch value, so the expected digits are the
    // same in every time zone.
    return QDateTime(QDate(2026, 12, 14), QTime(5, 46, 7, 123));
}

struct NamingCase {
    const char* templ;
    const char* appName; // nullptr: absent
    const char* expected;
};

class CaptureOutputNamingTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so it is put back for tests that run
    // afterwards.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST_F(CaptureOutputNamingTest, TemplatesResolveToSafeBaseNames) {
    // Slashes written in the template make folders, while slashes in an application name become
    // underscores: ../../etc/passwd turns into .._.._etc_passwd and then loses its leading dots. A
    // run of unsuitable characters gives one underscore, so my:shot?* ends in a single one. Only
    // one image extension is dropped, which leaves Report.png of Report.png.png. A template that
    // resolves to nothing, such as {appName} without an application, falls back to the default
    // name.
    const NamingCase cases[] = {
        {"screenshot-{dateCompact}-{timeCompact}", nullptr, "screenshot-20261214-054607"},
        {"{year}|{yearShort}|{year_short}|{yy}|{month}|{monthName}|{monthShort}", nullptr,
         "2026_26_26_26_12_December_Dec"},
        {"{month_name} {month_short} {day} {date} {time} {datetime} {ms}", nullptr,
         "December Dec 14 2026-12-14 05-46-07 2026-12-14_05-46-07 123"},
        {"{type}", nullptr, "screenshot"},
        {"{appName} {date}", nullptr, "2026-12-14"},
        {"{appName}", nullptr, "screenshot-20261214-054607"},
        {"{app_name}-shot", "Safari", "Safari-shot"},
        {"{year}/{month}/shot", nullptr, "2026/12/shot"},
        {"../outside/x", nullptr, "outside/x"},
        {"a//b", nullptr, "a/b"},
        {"my:shot?*", nullptr, "my_shot_"},
        {"Report.PNG", nullptr, "Report"},
        {"Report.png.png", nullptr, "Report.png"},
        {"Report.txt", nullptr, "Report.txt"},
        {"{foo}", nullptr, "{foo}"},
        {"  many   spaces\there  ", nullptr, "many spaces_here"},
        // Names from other applications never make folders or carry control characters.
        {"{appName}", "../../etc/passwd", "_.._etc_passwd"},
        {"{appName}", "Evil\x01\nName", "Evil_Name"},
    };
    for (const NamingCase& c : cases) {
        CaptureContext context;
        // A null appName leaves the context's field untouched, which is the case of no known
        // application.
        if (c.appName)
            context.appName = QString::fromUtf8(c.appName);
        EXPECT_EQ(CaptureOutputNaming::resolveTemplateBaseName(
                      QString::fromUtf8(c.templ), CaptureOutputKind::screenshot, sampleDate(), context),
                  QString::fromUtf8(c.expected))
            << c.templ;
    }
    EXPECT_EQ(CaptureOutputNaming::parseTemplate("{timestamp}", CaptureOutputKind::recording,
                                                 QDateTime::fromSecsSinceEpoch(1700000000), {}),
              "1700000000");
}

TEST_F(CaptureOutputNamingTest, StoredTemplatesAndCustomNames) {
    TempHome home;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.json"));
    EXPECT_EQ(CaptureOutputNaming::resolveBaseName(std::nullopt, CaptureOutputKind::recording, sampleDate(),
                                                   {}, defaults),
              "recording-20261214-054607");
    // A stored template of nothing but white space counts as not set.
    defaults.set("screenshot.fileNameTemplate", "   \n ");
    EXPECT_EQ(CaptureOutputNaming::resolvedTemplate(CaptureOutputKind::screenshot, defaults),
              "screenshot-{dateCompact}-{timeCompact}");
    defaults.set("screenshot.fileNameTemplate", "shot-{day}");
    // Dots alone leave no usable custom name, so the stored template is used: shot-{day} on the
    // 14th gives shot-14.
    EXPECT_EQ(CaptureOutputNaming::resolveBaseName(QString("..."), CaptureOutputKind::screenshot,
                                                   sampleDate(), {}, defaults),
              "shot-14");
    // A custom name is taken literally; its braces are not expanded as tokens.
    EXPECT_EQ(CaptureOutputNaming::resolveBaseName(QString("My {day}"), CaptureOutputKind::screenshot,
                                                   sampleDate(), {}, defaults),
              "My {day}");
}

TEST_F(CaptureOutputNamingTest, UniqueNamesAndComponentLengths) {
    QTemporaryDir dir;
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    EXPECT_EQ(CaptureOutputNaming::makeUniqueFileURL(folder, "shot", "png").fileName(), "shot.png");
    // Gets shot.png although makeUniqueFileURL has just returned it: that call only looks for a
    // free name, while this one takes it, so the next search arrives at shot_2.png.
    auto first = CaptureOutputNaming::reserveUniqueFileURL(folder, "shot", "png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fileName(), "shot.png");
    EXPECT_EQ(CaptureOutputNaming::makeUniqueFileURL(folder, "shot", "png").fileName(), "shot_2.png");
    auto second = CaptureOutputNaming::reserveUniqueFileURL(folder, "shot", "png");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->fileName(), "shot_2.png");
    EXPECT_EQ(CaptureOutputNaming::makeUniqueFileURL(folder, "shot", "png").fileName(), "shot_3.png");

    // A title of 300 multibyte characters becomes one name of at most 255 bytes, whole characters only.
    const QString longTitle = QString(300, QChar(0x00E9));
    const QString base = CaptureOutputNaming::sanitizeBaseName(longTitle);
    EXPECT_LE(base.toUtf8().size(), 255);
    // Each é is two bytes in UTF-8, so 127 of them make 254 bytes and one more would make 256.
    EXPECT_EQ(base.size(), 127);
    // The base alone nearly fills the limit: 254 bytes and the five of .webp would be 259, so the
    // base has to be cut again here.
    auto reserved = CaptureOutputNaming::reserveUniqueFileURL(folder, base, "webp");
    ASSERT_TRUE(reserved) << reserved.error().message.toStdString();
    EXPECT_LE(reserved->fileName().toUtf8().size(), 255);
    auto again = CaptureOutputNaming::reserveUniqueFileURL(folder, base, "webp");
    ASSERT_TRUE(again);
    // The number must survive the shortening. With _2.webp taking seven bytes, at most 248 are
    // left for the title, or 124 characters.
    EXPECT_TRUE(again->fileName().endsWith("_2.webp"));
    EXPECT_LE(again->fileName().toUtf8().size(), 255);
}

TEST_F(CaptureOutputNamingTest, FallbackAndKinds) {
    EXPECT_EQ(CaptureOutputNaming::fallbackName(CaptureOutputKind::recording, sampleDate()),
              "recording-20261214-054607");
    EXPECT_EQ(CaptureOutputKinds::legacyDefaultTemplate(CaptureOutputKind::screenshot),
              "Plimvo_{datetime}_{ms}");
    // Saved templates are looked up under this exact key, so a changed spelling would no longer
    // find them.
    EXPECT_EQ(CaptureOutputKinds::templatePreferenceKey(CaptureOutputKind::recording),
              "recording.fileNameTemplate");
}
