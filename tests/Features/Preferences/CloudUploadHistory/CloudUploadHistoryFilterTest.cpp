// The upload list's search, filters and sort against a fixed clock, the card's display rules, the
// link rule, and where the panel lands on each of two monitors.
#include "Features/Preferences/CloudUploadHistory/CloudUploadHistoryFilter.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadHistoryWindowController.h"
#include "Features/Preferences/CloudUploadHistory/CloudUploadRecordDisplay.h"

#include "CloudUploadTestRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace CloudUploadTestRecords;

QStringList names(const QList<CloudUploadRecord>& records) {
    QStringList out;
    for (const auto& r : records)
        out << r.fileName;
    return out;
}

// The store's order: newest first.
const QList<CloudUploadRecord> store{
    upload(QStringLiteral("Shot one.png"), 10, CloudExpireTime::day1, 500),
    upload(QStringLiteral("clip.mp4"), 86400, CloudExpireTime::day1, 900),
    upload(QStringLiteral("notes.txt"), 86401, CloudExpireTime::day1, 500, {},
           CloudProviderType::cloudflareR2),
    upload(QStringLiteral("old.png"), 400 * 86400, CloudExpireTime::permanent, 500,
           QStringLiteral("https://cdn.example/zz-host-only/abc")),
};

} // namespace

TEST(CloudUploadHistoryFilter, SearchStatusProviderExpiryAndSort) {
    struct Case {
        const char* name;
        std::function<void(CloudUploadHistoryFilter&)> set;
        QStringList expected;
    };
    const Case cases[] = {
        {"defaults keep the store's list", [](auto&) {}, names(store)},
        {"capitals find .png",
         [](auto& f) { f.searchText = QStringLiteral("PNG"); },
         {"Shot one.png", "old.png"}},
        {"a leading space needs a space in the name",
         [](auto& f) { f.searchText = QStringLiteral(" one"); },
         {"Shot one.png"}},
        {"a space only is still a search",
         [](auto& f) { f.searchText = QStringLiteral(" "); },
         {"Shot one.png"}},
        {"a match in the link only", [](auto& f) { f.searchText = QStringLiteral("ZZ-HOST"); }, {"old.png"}},
        {"accents stay distinct", [](auto& f) { f.searchText = QStringLiteral("nötes"); }, {}},
        {"86400 s is still active, permanent always",
         [](auto& f) { f.statusFilter = HistoryStatusFilter::active; },
         {"Shot one.png", "clip.mp4", "old.png"}},
        {"86401 s is expired", [](auto& f) { f.statusFilter = HistoryStatusFilter::expired; }, {"notes.txt"}},
        {"provider", [](auto& f) { f.providerFilter = CloudProviderType::cloudflareR2; }, {"notes.txt"}},
        {"expiry", [](auto& f) { f.expireFilter = CloudExpireTime::permanent; }, {"old.png"}},
        {"largest first keeps newest first between equal sizes",
         [](auto& f) { f.sortOrder = HistorySortOrder::largestFirst; },
         {"clip.mp4", "Shot one.png", "notes.txt", "old.png"}},
        {"smallest first",
         [](auto& f) { f.sortOrder = HistorySortOrder::smallestFirst; },
         {"Shot one.png", "notes.txt", "old.png", "clip.mp4"}},
        {"oldest first",
         [](auto& f) { f.sortOrder = HistorySortOrder::oldestFirst; },
         {"old.png", "notes.txt", "clip.mp4", "Shot one.png"}},
        {"filters combine",
         [](auto& f) {
             f.searchText = QStringLiteral("png");
             f.statusFilter = HistoryStatusFilter::active;
             f.expireFilter = CloudExpireTime::day1;
         },
         {"Shot one.png"}},
    };
    for (const Case& c : cases) {
        CloudUploadHistoryFilter filter;
        c.set(filter);
        EXPECT_EQ(names(filter.filteredRecords(store, now)), c.expected) << c.name;
    }
}

TEST(CloudUploadHistoryFilter, CountsAndResets) {
    CloudUploadHistoryFilter f;
    EXPECT_EQ(f.activeFilterCount(), 0);
    EXPECT_FALSE(f.hasActiveFilters());
    f.searchText = QStringLiteral("x");
    EXPECT_FALSE(f.hasActiveFilters()) << "the search does not count";
    f.statusFilter = HistoryStatusFilter::expired;
    EXPECT_EQ(f.activeFilterCount(), 0);
    EXPECT_TRUE(f.hasActiveFilters());
    f.statusFilter = HistoryStatusFilter::all;
    f.sortOrder = HistorySortOrder::oldestFirst;
    EXPECT_EQ(f.activeFilterCount(), 1);
    EXPECT_TRUE(f.hasActiveFilters());
    f.providerFilter = CloudProviderType::googleDrive;
    f.expireFilter = CloudExpireTime::day3;
    EXPECT_EQ(f.activeFilterCount(), 3);
    f.resetFilters();
    EXPECT_EQ(f.activeFilterCount(), 0);
    EXPECT_EQ(f.searchText, QStringLiteral("x")) << "the popover's reset keeps the search";
    f.statusFilter = HistoryStatusFilter::active;
    f.resetAll();
    EXPECT_FALSE(f.hasActiveFilters());
    EXPECT_TRUE(f.searchText.isEmpty());
}

TEST(CloudUploadRecordDisplay, TitleExtensionAndTypeSymbol) {
    struct Case {
        QString fileName;
        std::optional<QString> contentType;
        QString title, extension, symbol;
        bool image;
    };
    const Case cases[] = {
        {"archive.tar.gz", std::nullopt, "archive.tar", "GZ", "doc.fill", false},
        {"clip.MP4", std::nullopt, "clip", "MP4", "film", false},
        {"x.png", QStringLiteral("application/pdf"), "x", "PNG", "doc.fill", false},
        {"README", std::nullopt, "README", "", "doc.fill", false},
        {"anim.gif", std::nullopt, "anim", "GIF", "photo.stack", true},
        {"x.dat", QStringLiteral("video/quicktime"), "x", "DAT", "film", false},
        {"shot.PNG", std::nullopt, "shot", "PNG", "photo", true},
        {".hidden", std::nullopt, ".hidden", "", "doc.fill", false},
    };
    for (const Case& c : cases) {
        CloudUploadRecord r = upload(c.fileName, 0);
        r.contentType = c.contentType;
        EXPECT_EQ(CloudUploadRecordDisplay::title(r), c.title) << c.fileName.toStdString();
        EXPECT_EQ(CloudUploadRecordDisplay::extension(r), c.extension) << c.fileName.toStdString();
        EXPECT_EQ(CloudUploadRecordDisplay::typeSymbol(r), c.symbol) << c.fileName.toStdString();
        EXPECT_EQ(r.isImageType(), c.image) << c.fileName.toStdString();
    }
}

// Two monitors side by side, the primary at the origin: top sits 20 px below the work area's top,
// bottom 20 px above its bottom, centre in the middle, always centred across (no clamping).
TEST(CloudUploadHistoryWindowController, OriginRuleOnEachMonitor) {
    const QRect primary(0, 0, 1280, 1080);
    const QRect second(1280, 0, 640, 480);
    struct Case {
        QRect area;
        CloudUploadFloatingPosition position;
        QPoint topLeft;
    };
    const Case cases[] = {
        {primary, CloudUploadFloatingPosition::top, {120, 20}},
        {primary, CloudUploadFloatingPosition::center, {120, 200}},
        {primary, CloudUploadFloatingPosition::bottom, {120, 380}},
        {second, CloudUploadFloatingPosition::top, {1080, 20}},
        {second, CloudUploadFloatingPosition::bottom, {1080, 480 - 20 - 680}},
        {QRect(0, 0, 1440, 875), CloudUploadFloatingPosition::top, {200, 20}},
    };
    for (const Case& c : cases) {
        const QRect frame = CloudUploadHistoryWindowController::frameFor(c.position, c.area, primary);
        EXPECT_EQ(frame.topLeft(), c.topLeft) << toRaw(c.position).toStdString() << " on " << c.area.x();
        EXPECT_EQ(frame.size(), QSize(1040, 680));
    }
}

TEST(CloudUploadHistoryWindowController, OnlyABareEscapeCloses) {
    EXPECT_TRUE(CloudUploadHistoryWindowController::isPlainEscape(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(CloudUploadHistoryWindowController::isPlainEscape(Qt::Key_Escape, Qt::KeypadModifier));
    for (Qt::KeyboardModifiers m :
         {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier})
        EXPECT_FALSE(CloudUploadHistoryWindowController::isPlainEscape(Qt::Key_Escape, m));
    EXPECT_FALSE(CloudUploadHistoryWindowController::isPlainEscape(Qt::Key_W, Qt::NoModifier));
}
