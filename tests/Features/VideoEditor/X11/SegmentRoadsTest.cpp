#include "VideoEditorProcess.h"

#include "App/X11/AccessibleControls.h"

// The zoom and speed rows of a running editor, driven with the pointer and the keys.

namespace {

// The row named `name` on the screen, once the editor shows it.
std::optional<QRect> row(qint64 pid, const QString& name) {
    const QList<QRect> found = accessibleExtents(pid, name, ATSPI_ROLE_INVALID);
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

QImage grabArea(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The speed-up colour of a 2× block.
bool isSpeedUp(QColor c) {
    return std::abs(c.red() - 242) < 30 && std::abs(c.green() - 140) < 30 && std::abs(c.blue() - 38) < 40;
}

// Whether the column at `share` of the row is mostly the speed-up colour.
bool orangeAt(const QImage& row, double share) {
    const int x = int(share * (row.width() - 1));
    int hits = 0;
    for (int y = 4; y < row.height() - 4; ++y)
        hits += isSpeedUp(row.pixelColor(x, y));
    return hits * 2 > row.height() - 8;
}

// The frames of the first picture stream and the length of the first sound stream of `movie`.
std::pair<int, double> framesAndSound(const QString& movie) {
    const auto probe = [&](const QString& stream, const QString& entry, bool count) {
        QStringList args{"-select_streams", stream, "-show_entries", "stream=" + entry, "-of",
                         "csv=p=0",         movie};
        if (count)
            args.prepend(QStringLiteral("-count_frames"));
        return ffprobeOutput(args);
    };
    return {probe("v:0", "nb_read_frames", true).toInt(), probe("a:0", "duration", false).toDouble()};
}

int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            n += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                     std::abs(p.blue() - q.blue()) >
                 60;
        }
    return n;
}

QPoint at(const QRect& r, double share) {
    return {r.x() + int(share * r.width()), r.center().y()};
}

} // namespace

class SegmentRoads : public VideoEditorProcess {
protected:
    // A 6 s movie at 30 frames a second with a tone, open in an editor whose rows are on the screen.
    bool openMovie(const QString& name) {
        writeDefaults();
        movie = home.filePath(name);
        if (!makeMovie(movie, {1280, 720}, QStringLiteral("0x3050a0"), 6,
                       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6", "-c:a", "aac",
                        "-shortest"}))
            return false;
        if (!start() || !send(home, movie) || !awaitEditors(1))
            return false;
        editor = seen.first();
        if (!activateAndAwaitFocus(editor) || !waitLog(QStringLiteral("Video metadata loaded")))
            return false;
        return waitUntil([&] { return row(app.processId(), QStringLiteral("Speed")).has_value(); }, 20000);
    }
    // The pointer away from the rows, so that no placeholder shows.
    void pointerAway() {
        const QRect frame = geometryOf(editor);
        xdotool({"mousemove", QString::number(frame.x() + 20), QString::number(frame.y() + 20)});
    }
    QString movie, editor;
};

// A click in the middle of the speed row of a 6 s movie adds 2× over 1.5…4.5 s; saved over the
// original, the movie has 4.5 s of frames and of sound.
TEST_P(SegmentRoads, AClickOnTheSpeedRowAddsTwiceAndTheSavedMovieIsShorter) {
    ASSERT_TRUE(openMovie(QStringLiteral("speed.mp4"))) << logText(home).toStdString();
    const QRect speed = *row(app.processId(), QStringLiteral("Speed"));
    clickAt(at(speed, 0.5));
    pointerAway();
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = grabArea(speed);
        return orangeAt(shot, 0.5);
    })) << "a 2x block appears\n"
        << logText(home).toStdString();
    ASSERT_TRUE(waitForStillScreen(speed));
    shot = grabArea(speed);
    EXPECT_TRUE(orangeAt(shot, 0.35) && orangeAt(shot, 0.65)) << "over 1.5…4.5 s";
    EXPECT_FALSE(orangeAt(shot, 0.22) || orangeAt(shot, 0.78)) << "and no further";

    EXPECT_TRUE(logText(home).contains(QStringLiteral("Adding speed segment {rate=2.00, start=1.50}")))
        << logText(home).toStdString();

    // Ctrl+S asks where to save; Return replaces the original. No upload is offered: the hosted
    // cloud has no service at its default address.
    const QByteArray before = hashOf(movie);
    key(QStringLiteral("ctrl+s"));
    const QString title = QStringLiteral("Save Edited Video");
    ASSERT_TRUE(activateAndAwaitFocus(awaitVisibleWindow(title, 60000)))
        << title.toStdString() << " is asked\n"
        << logText(home).toStdString();
    key(QStringLiteral("Return"));
    // The log first: a search of the window list can miss a window for a moment.
    ASSERT_TRUE(waitLog(QStringLiteral("Video editor window closing"), 1, 60000))
        << logText(home).toStdString();
    ASSERT_TRUE(awaitEditors(0)) << logText(home).toStdString();
    ASSERT_NE(hashOf(movie), before);
    const auto [frames, sound] = framesAndSound(movie);
    EXPECT_EQ(frames, 135) << "4.5 s at 30 frames a second";
    EXPECT_NEAR(sound, 4.5, 1024.0 / 48000) << "4.5 s of sound, give or take one AAC frame";
}

// A click on the zoom row adds a zoom; its menu's Delete removes it, and Remove All Zooms empties
// the row.
TEST_P(SegmentRoads, ZoomsAreAddedByAClickAndRemovedFromTheMenu) {
    ASSERT_TRUE(openMovie(QStringLiteral("zoom.mp4"))) << logText(home).toStdString();
    const QRect zoom = *row(app.processId(), QStringLiteral("Zooms"));
    pointerAway();
    ASSERT_TRUE(waitForStillScreen(zoom));
    const QImage empty = grabArea(zoom);
    // A block of 2 s is a third of the row: most of its columns differ from the empty row.
    const auto blocks = [&] { return differing(grabArea(zoom), empty) / (zoom.height() - 8); };
    const auto addAt = [&](double share, int expectedAtLeast) {
        clickAt(at(zoom, share));
        pointerAway();
        return waitUntil([&] { return blocks() >= expectedAtLeast; }) && waitForStillScreen(zoom);
    };
    const auto menuItem = [&](double share, int downs) {
        // The menu opens beside the pointer, below or above it.
        const QRect around(at(zoom, share) - QPoint(150, 120), QSize(300, 240));
        const QImage beside = grabArea(around);
        xdotool({"mousemove", "--sync", QString::number(at(zoom, share).x()),
                 QString::number(zoom.center().y())});
        xdotool({"click", "3"});
        if (!waitUntil([&] { return grabArea(around) != beside; }))
            return false;
        for (int i = 0; i < downs; ++i)
            key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        pointerAway();
        return true;
    };

    ASSERT_TRUE(addAt(0.3, zoom.width() / 4)) << "a zoom block appears\n" << logText(home).toStdString();
    // Add Zoom Here, Disable Zoom, Delete Zoom.
    ASSERT_TRUE(menuItem(0.3, 3));
    EXPECT_TRUE(waitUntil([&] { return blocks() < 4; })) << "Delete removes it";

    ASSERT_TRUE(addAt(0.2, zoom.width() / 4));
    ASSERT_TRUE(addAt(0.7, zoom.width() / 2)) << "two blocks";
    // Add Zoom Here, Disable Zoom, Delete Zoom, Remove All Zooms.
    ASSERT_TRUE(menuItem(0.7, 4));
    EXPECT_TRUE(waitUntil([&] { return blocks() < 4; })) << "Remove All Zooms empties the row";
}

INSTANTIATE_TEST_SUITE_P(Compositing, SegmentRoads, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
