/*
 * Checks the facts listed about a document, first as plain content and then as the rows of the
 * sidebar view. The content is built from the document's state and a set of file attributes, so
 * its tests pass in fixed attributes and read values back by row title. The view gets its file
 * attributes a little later, so its tests wait for a row to appear or vanish before they compare.
 * Missing facts are covered closely: some rows show a dash, some show nothing, and some sections
 * are left out.
 */
#include "Features/VideoEditor/Components/EditorViewFixture.h"
#include "Features/VideoEditor/Components/Inspector/VideoDetailsContent.h"
#include "Features/VideoEditor/Components/Inspector/VideoDetailsSidebarView.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// What a row shows when its value is not known.
const QString dash = QStringLiteral("\u2014");

// Fixed attributes in place of a file on disk, so size and dates are the same on each machine. The
// size is handed over as finished text.
VideoFileAttributes knownFile() {
    return {QStringLiteral("12.3 MB"), QDateTime(QDate(2026, 3, 4), QTime(9, 5)),
            QDateTime(QDate(2026, 3, 5), QTime(17, 30))};
}

// Keeps the order of the sections, so a comparison also notices one that has moved.
QStringList titles(const VideoDetailsContent& c) {
    QStringList out;
    for (const auto& s : c.sections)
        out << s.title;
    return out;
}

TEST(VideoDetailsContent, ListsTheFileVideoAndRecordingFacts) {
    struct Case {
        // The ratio is reduced as far as it goes: 1440 x 900 divided by 180 is 8:5. A width of 0
        // gives no usable size, so both rows fall back to the dash although the height is known.
        QSizeF size;
        const char *resolution, *ratio;
    } sizes[] = {
        {{1920, 1080}, "1920 × 1080", "16:9"}, {{1440, 900}, "1440 × 900", "8:5"}, {{0, 1080}, "—", "—"}};
    for (const auto& c : sizes) {
        EditorViewFixture f(QStringLiteral("clip.mov"), EditorViewFixture::trackedRecording(240, 60));
        f.state->setMediaFacts(MediaTime::fromSeconds(65.7), c.size, {});
        // The language is fixed because the date's text depends on it; the system's own would make
        // the expected string differ between machines.
        const auto content = VideoDetailsContent::make(*f.state, knownFile(), QLocale(QLocale::English));
        EXPECT_EQ(content.value(QStringLiteral("Resolution")), QString::fromUtf8(c.resolution));
        EXPECT_EQ(content.value(QStringLiteral("Aspect Ratio")), QString::fromUtf8(c.ratio));
        // Whole seconds are shown and the rest is cut, not rounded: 65.7 seconds is 01:05.
        EXPECT_EQ(content.value(QStringLiteral("Duration")), QStringLiteral("01:05"));
        EXPECT_EQ(content.value(QStringLiteral("Name")), QStringLiteral("clip.mov"));
        // The path is the folder that holds the file, without the file's name.
        EXPECT_EQ(content.value(QStringLiteral("Path")), f.opened.home.path());
        EXPECT_EQ(content.value(QStringLiteral("Size")), QStringLiteral("12.3 MB"));
        EXPECT_EQ(content.value(QStringLiteral("Format")), QStringLiteral("MOV"));
        EXPECT_EQ(content.value(QStringLiteral("Created")), QStringLiteral("Mar 4, 2026, 9:05 AM"));
        EXPECT_EQ(content.value(QStringLiteral("Mouse Samples")), QStringLiteral("240"));
        EXPECT_EQ(content.value(QStringLiteral("Sample Rate")), QStringLiteral("60 Hz"));
        EXPECT_EQ(content.value(QStringLiteral("Coord Space")), QStringLiteral("topLeftNormalized"));
        EXPECT_EQ(content.value(QStringLiteral("Auto Segments")), QStringLiteral("0"));
        EXPECT_EQ(content.value(QStringLiteral("Status")), QStringLiteral("Ready"));
        // No zooms: no Zoom Effects section.
        EXPECT_EQ(titles(content), (QStringList{QStringLiteral("File"), QStringLiteral("Video"),
                                                QStringLiteral("Dates"), QStringLiteral("Smart Camera")}));
    }
}

TEST(VideoDetailsContent, CountsZoomsAndTheActiveOneDecidesTheStatus) {
    EditorViewFixture f(QStringLiteral("clip.mov"), EditorViewFixture::trackedRecording());
    f.state->setMediaFacts(MediaTime::fromSeconds(30), QSizeF(1920, 1080), {});
    const QUuid autoZoom = f.state->addZoom(2);
    const QUuid manualZoom = f.state->addZoom(2.2);
    f.state->setZoomMode(manualZoom, ZoomType::manual);
    // The zooms begin at 2 and 2.2 seconds, so at 2.3 the playhead is inside both and the choice
    // between them can be tested.
    f.state->playback().seek(MediaTime::fromSeconds(2.3));
    auto content = VideoDetailsContent::make(*f.state, knownFile());
    EXPECT_EQ(content.value(QStringLiteral("Segments")), QStringLiteral("2"));
    EXPECT_EQ(content.value(QStringLiteral("Auto Segments")), QStringLiteral("1"));
    // Both hold the playhead; the later, manual one decides.
    EXPECT_EQ(content.value(QStringLiteral("Status")), QStringLiteral("Ready"));
    // With the manual zoom off, the automatic one below it is the enabled zoom at the playhead,
    // and the status turns to Active.
    f.state->toggleZoomEnabled(manualZoom);
    content = VideoDetailsContent::make(*f.state, knownFile());
    EXPECT_EQ(content.value(QStringLiteral("Status")), QStringLiteral("Active"));
    f.state->toggleZoomEnabled(autoZoom);
    content = VideoDetailsContent::make(*f.state, knownFile());
    EXPECT_EQ(content.value(QStringLiteral("Enabled")), QStringLiteral("0"));
    // A disabled zoom still counts as an automatic segment; it is missing from the Enabled row
    // alone.
    EXPECT_EQ(content.value(QStringLiteral("Auto Segments")), QStringLiteral("1"));
}

TEST(VideoDetailsContent, MissingRecordingDataAndOddFilesKeepTheirRows) {
    {
        // A recording without a single sample counts as none: the whole section is left out, even
        // though a rate is stored.
        EditorViewFixture f(QStringLiteral("clip.mov"), EditorViewFixture::trackedRecording(0, 60));
        EXPECT_EQ(VideoDetailsContent::make(*f.state, knownFile()).section(QStringLiteral("Smart Camera")),
                  nullptr);
    }
    {
        // Samples without a rate: the rate reads as it is stored, and nothing divides by it.
        EditorViewFixture f(QStringLiteral("clip.mov"), EditorViewFixture::trackedRecording(5, 0));
        EXPECT_EQ(VideoDetailsContent::make(*f.state, knownFile()).value(QStringLiteral("Sample Rate")),
                  QStringLiteral("0 Hz"));
    }
    {
        EditorViewFixture f(QStringLiteral("README"));
        const auto content = VideoDetailsContent::make(*f.state, VideoFileAttributes::unknown());
        // A name without an ending gives an empty format, while an unknown size gives the dash.
        // The Dates section stays too, with no rows in it.
        EXPECT_EQ(content.value(QStringLiteral("Format")), QString());
        EXPECT_EQ(content.value(QStringLiteral("Size")), dash);
        EXPECT_TRUE(content.section(QStringLiteral("Dates"))->rows.empty());
        EXPECT_EQ(content.section(QStringLiteral("Smart Camera")), nullptr);
    }
    {
        // A GIF keeps no movie duration: the row shows the GIF's own length.
        EditorViewFixture f(QStringLiteral("loop.gif"));
        f.state->setGifFacts(40, 75.5);
        // 75.5 seconds becomes 01:15, cut to whole seconds like a movie's length.
        EXPECT_EQ(VideoDetailsContent::make(*f.state, knownFile()).value(QStringLiteral("Duration")),
                  QStringLiteral("01:15"));
    }
}

TEST(VideoDetailsSidebarView, ADeletedFileShowsDashesAndTheDatesTitleAlone) {
    EditorViewFixture f(QStringLiteral("clip.mov"), EditorViewFixture::trackedRecording());
    f.state->setMediaFacts(MediaTime::fromSeconds(30), QSizeF(1920, 1080), {});
    auto* view = f.show<VideoDetailsSidebarView>();
    // The Modified row needs the file's attributes, so its appearance shows that they have been
    // read and the size can be checked.
    ASSERT_TRUE(waitUntil([&] { return view->row(QStringLiteral("Modified")) != nullptr; }));
    EXPECT_EQ(view->row(QStringLiteral("Size"))->value(), QStringLiteral("12 KB"));
    EXPECT_TRUE(view->row(QStringLiteral("Modified")));

    ASSERT_TRUE(QFile::remove(f.url.toLocalFile()));
    // The document changes the file (a save); the view reads again.
    f.state->setExporting(true);
    // The wait is for the row to go, since the old rows stay on show until the second reading is
    // done.
    ASSERT_TRUE(waitUntil([&] { return !view->row(QStringLiteral("Modified")); }));
    EXPECT_EQ(view->row(QStringLiteral("Size"))->value(), dash);
    // The name still shows although the file is gone, as it does not depend on the attributes read
    // from disk.
    EXPECT_EQ(view->row(QStringLiteral("Name"))->value(), QStringLiteral("clip.mov"));
    // The view shows its titles in capitals, and DATES stays as a title without rows.
    EXPECT_EQ(view->shownSectionTitles(),
              (QStringList{QStringLiteral("FILE"), QStringLiteral("VIDEO"), QStringLiteral("DATES"),
                           QStringLiteral("SMART CAMERA")}));
}

TEST(VideoDetailsSidebarView, ALongPathIsShortenedInTheMiddleWithTheWholePathAsTooltip) {
    EditorViewFixture f(QStringLiteral("clip.mov"));
    const QString deep = QStringLiteral("/") + QString(4000, QLatin1Char('d'));
    f.state->setMediaFacts(MediaTime::fromSeconds(3), QSizeF(1440, 900), {});
    // The view is given its own attribute reader here, which answers with unknown for each path,
    // so no file is looked at.
    auto* view =
        f.show<VideoDetailsSidebarView>([](const QString&) { return VideoFileAttributes::unknown(); });
    f.window.setFixedSize(320, 380);
    const auto* path = view->row(QStringLiteral("Path"));
    ASSERT_TRUE(path);
    EXPECT_EQ(path->toolTip(), f.opened.home.path());

    // The row is built by itself, since the fixture's own folder has a short path. At a width of
    // 288 over 4000 characters cannot fit, so the text must be shortened.
    auto longRow = VideoDetailsSidebarView::DetailRow(QStringLiteral("Path"), deep + QStringLiteral("/end"));
    longRow.resize(288, 20);
    const QString shown = longRow.displayedValue();
    // U+2026 is the ellipsis. The checks on both ends show that the cut is in the middle, which
    // keeps the root and the last folder readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/ddd")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("d/end")));
    // The tooltip holds the full text: 4001 characters plus the four of "/end".
    EXPECT_EQ(longRow.toolTip().size(), deep.size() + 4);

    EditorViewFixture::keepShot(&f.window, QStringLiteral("details"));
}

} // namespace
