#include "VideoEditorProcess.h"

#include <QProcess>

namespace {

// A 640 × 360 still in four coloured quadrants with a black and white checker of 20-pixel squares
// over its middle half, so any zoom into the middle shows the checker alone.
QImage quadrants() {
    QImage image(640, 360, QImage::Format_RGB32);
    const QColor colours[] = {QColor(220, 40, 40), QColor(40, 200, 60), QColor(40, 70, 220),
                              QColor(230, 210, 30)};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool middle = x >= 160 && x < 480 && y >= 90 && y < 270;
            const bool white = ((x - 160) / 20 + (y - 90) / 20) % 2 == 0;
            image.setPixelColor(
                x, y, middle ? (white ? Qt::white : Qt::black) : colours[(y >= 180) * 2 + (x >= 320)]);
        }
    return image;
}

// The frame at `seconds` of a movie, through ffmpeg.
QImage frameOf(const QString& movie, double seconds, const QString& png) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", movie, "-frames:v", "1", png});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The mean difference of two pictures of one size, per channel (0...255).
double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum +=
                std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

// The source's middle 1 / `level` scaled back to the whole frame: what a centred zoom shows.
QImage centreZoomed(const QImage& source, double level) {
    const QSizeF part = QSizeF(source.size()) / level;
    const QRectF crop(QPointF((source.width() - part.width()) / 2, (source.height() - part.height()) / 2),
                      part);
    return source.copy(crop.toAlignedRect())
        .scaled(source.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The application's mapped windows of exactly `size` (the details popover is one).
QStringList windowsOfSize(qint64 pid, QSize size) {
    QStringList found;
    for (const QString& id :
         run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)})
             .split(u'\n', Qt::SkipEmptyParts))
        if (isViewable(id) && geometryOf(id).size() == size)
            found << id;
    return found;
}

class ToolbarRoads : public VideoEditorProcess {
protected:
    // An editor on a 4 s movie whose facts are loaded, active.
    QString openEditor(const QString& name = QStringLiteral("clip.mp4")) {
        writeDefaults();
        movie = home.filePath(name);
        EXPECT_TRUE(makeMovie(movie, {640, 360}, QStringLiteral("0x3050d0"), 4));
        EXPECT_TRUE(start());
        EXPECT_TRUE(send(home, movie));
        EXPECT_TRUE(awaitEditors(1)) << logText(home).toStdString();
        EXPECT_TRUE(waitLog(QStringLiteral("Video metadata loaded"))) << logText(home).toStdString();
        const QString editor = editors().value(0);
        EXPECT_TRUE(activateAndAwaitFocus(editor));
        return editor;
    }
    // An editor on a 4 s movie of `quadrants()`, active.
    QString openQuadrants() {
        writeDefaults();
        movie = home.filePath(QStringLiteral("quadrants.mp4"));
        source = quadrants();
        const QString still = home.filePath(QStringLiteral("quadrants.png"));
        EXPECT_TRUE(source.save(still));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-loop", "1", "-i", still, "-t", "4",
                                                "-r", "30", "-c:v", "libx264", "-pix_fmt", "yuv420p", movie});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
        EXPECT_TRUE(start());
        EXPECT_TRUE(send(home, movie));
        EXPECT_TRUE(awaitEditors(1)) << logText(home).toStdString();
        EXPECT_TRUE(waitLog(QStringLiteral("Video metadata loaded"))) << logText(home).toStdString();
        const QString editor = editors().value(0);
        EXPECT_TRUE(activateAndAwaitFocus(editor));
        return editor;
    }
    // Ctrl+S and Replace Original, until the movie is written over and the edit counts as saved.
    void replaceOriginal(const QString& editor) {
        const QByteArray before = hashOf(movie);
        key(QStringLiteral("ctrl+s"));
        ASSERT_TRUE(waitUntil(
            [&] { return pressButton(app.processId(), QStringLiteral("Replace Original")); }, 10000))
            << "no Replace Original button\n"
            << logText(home).toStdString();
        ASSERT_TRUE(waitLog(QStringLiteral("Zoom export completed"), 1, 60000))
            << logText(home).toStdString();
        EXPECT_TRUE(waitUntil([&] { return hashOf(movie) != before; }, 10000));
        EXPECT_TRUE(titleMarked(editor, false)) << windowTitle(editor).toStdString();
    }
    // Z, Delete, Ctrl+Z (the zoom is back), Ctrl+Z (the add undone), Ctrl+Shift+Z, each step
    // awaited by the title's edited mark.
    void walkZoomHistory(const QString& editor) {
        struct Step {
            const char* keys;
            bool marked;
        } steps[] = {
            {"z", true}, {"Delete", false}, {"ctrl+z", true}, {"ctrl+z", false}, {"ctrl+shift+z", true}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.keys);
            key(QString::fromLatin1(step.keys));
            EXPECT_TRUE(titleMarked(editor, step.marked)) << windowTitle(editor).toStdString();
        }
    }
    bool titleMarked(const QString& editor, bool marked) {
        return waitUntil([&] { return windowTitle(editor).contains(u'*') == marked; }, 5000);
    }
    QString movie;
    QImage source;
};

// I opens the details popover below the toolbar and I again closes it; the editor keeps the keys.
TEST_P(ToolbarRoads, TheInfoKeyOpensAndClosesTheDetailsPopover) {
    const QString editor = openEditor();
    ASSERT_FALSE(editor.isEmpty());
    const QSize popover(320, 380);
    ASSERT_TRUE(windowsOfSize(app.processId(), popover).isEmpty());
    key(QStringLiteral("i"));
    const QRect shown = geometryOf(awaitFirstFound([&] { return windowsOfSize(app.processId(), popover); },
                                                   onlyOne, QStringLiteral("one 320 × 380 window"), 10000));
    const QRect window = geometryOf(editor);
    EXPECT_GT(shown.top(), window.top());
    EXPECT_LT(shown.top(), window.top() + 120) << "the popover hangs below the toolbar";
    key(QStringLiteral("i"));
    EXPECT_TRUE(waitUntil([&] { return windowsOfSize(app.processId(), popover).isEmpty(); }, 10000))
        << "I again leaves the popover open";
    // The keys still reach the editor: I opens it once more.
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("i"));
    EXPECT_TRUE(waitUntil([&] { return windowsOfSize(app.processId(), popover).size() == 1; }, 10000));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return windowsOfSize(app.processId(), popover).isEmpty(); }, 10000));
}

// Z, Delete, Ctrl+Z (the zoom is back), Ctrl+Z (the add undone), Ctrl+Shift+Z: one zoom is left,
// and the title's edited mark follows each step.
TEST_P(ToolbarRoads, UndoAndRedoKeysWalkTheZoomHistory) {
    const QString editor = openEditor();
    ASSERT_FALSE(editor.isEmpty());
    ASSERT_TRUE(titleMarked(editor, false));
    walkZoomHistory(editor);
    EXPECT_EQ(logText(home).count(QStringLiteral("Adding zoom segment")), 1);
    EXPECT_EQ(logText(home).count(QStringLiteral("Removing zoom segment")), 1);
}

// The zoom the keys leave is saved with Ctrl+S and Replace Original: at 1 s the movie shows the
// quadrants' middle checker alone, twice as large.
TEST_P(ToolbarRoads, TheZoomLeftByTheKeysIsSaved) {
    const QString editor = openQuadrants();
    ASSERT_FALSE(editor.isEmpty());
    walkZoomHistory(editor);
    ASSERT_NO_FATAL_FAILURE(replaceOriginal(editor));
    const QImage saved = frameOf(movie, 1, home.filePath(QStringLiteral("saved.png")));
    EXPECT_LT(meanDifference(saved, centreZoomed(source, 2)), 12);
    EXPECT_GT(meanDifference(saved, source), 40);
}

// Ctrl+Shift+B opens the zoom inspector; its 3.0x preset, saved over the movie, shows the source's
// middle third scaled three times at 1 s.
TEST_P(ToolbarRoads, TheInspectorsZoomPresetIsSaved) {
    const QString editor = openQuadrants();
    ASSERT_FALSE(editor.isEmpty());
    key(QStringLiteral("z"));
    ASSERT_TRUE(titleMarked(editor, true));
    key(QStringLiteral("ctrl+shift+b"));
    ASSERT_TRUE(waitUntil([&] { return pressButton(app.processId(), QStringLiteral("3.0x")); }, 10000))
        << "the zoom inspector shows no 3.0x preset";
    ASSERT_NO_FATAL_FAILURE(replaceOriginal(editor));
    const QImage saved = frameOf(movie, 1, home.filePath(QStringLiteral("saved.png")));
    EXPECT_LT(meanDifference(saved, centreZoomed(source, 3)), 12);
    EXPECT_GT(meanDifference(saved, centreZoomed(source, 2)),
              2 * meanDifference(saved, centreZoomed(source, 3)));
}

INSTANTIATE_TEST_SUITE_P(Compositing, ToolbarRoads, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "xcompmgr" : "plain"; });

} // namespace
