#include "VideoEditorProcess.h"

#include "App/X11/AccessibleControls.h"
#include "support/XdndDrop.h"

#include <QDir>

#include <algorithm>

// Files dropped from another application through the X server onto the application's drop
// targets: the empty video editor and the empty annotation editor.
class DropRoads : public VideoEditorProcess {
protected:
    // Opens the empty video editor beside the `open` editors; its window.
    QString openEmptyEditor(int open) {
        // The windows a wait saw: a single search can miss one for a moment.
        if (!awaitEditors(open))
            return {};
        const QStringList before = seen;
        const auto opened = logText(home).count(QStringLiteral("Opening empty video editor"));
        if (!send(home, QStringLiteral("zurivedizoduvu://open/video-editor")) ||
            !waitLog(QStringLiteral("Opening empty video editor"), int(opened) + 1) ||
            !awaitEditors(open + 1))
            return {};
        for (const QString& id : seen)
            if (!before.contains(id)) {
                // Shown, it may still lie under the editor kept above while it was the active one: a
                // drop there would go to that editor.
                const bool onTop = waitUntil(
                    [&] {
                        return std::ranges::none_of(before, [&](const QString& other) {
                            return stackedAbove(other.toULong(), id.toULong()).value_or(false);
                        });
                    },
                    10000);
                return onTop ? id : QString();
            }
        return {};
    }
    // The "Invalid File" alert's message once it shows (NothingFound when it never does); dismissed
    // with Return.
    QString awaitAlertAndDismiss() {
        QString message;
        const QString alert = awaitOnlyVisibleWindow(QStringLiteral("Invalid File"));
        for (const QString& text :
             {QStringLiteral("Please select a valid video or GIF file"), QStringLiteral("File not found"),
              QStringLiteral("Unsupported file type")})
            if (!accessibleExtents(app.processId(), text).isEmpty())
                message = text;
        activateAndAwaitFocus(alert);
        key(QStringLiteral("Return"));
        waitUntil([] { return visibleWindows(QStringLiteral("Invalid File")).isEmpty(); }, 5000);
        return message;
    }
};

// Each movie dropped on the empty editor, with another editor open, opens its own editor showing
// it, and the empty one goes; the application lives on. Of several files only the first counts.
TEST_P(DropRoads, MoviesAndAGIFDroppedOnTheEmptyEditorOpenTheirEditors) {
    writeDefaults();
    const QString other = home.filePath(QStringLiteral("other.mp4"));
    ASSERT_TRUE(makeMovie(other, {640, 360}, QStringLiteral("0x808080")));
    struct Dropped {
        QString name;
        QColor colour;
    };
    const Dropped movies[] = {{QStringLiteral("green.mp4"), QColor(0x20, 0xc0, 0x40)},
                              {QStringLiteral("orange.gif"), QColor(0xe0, 0x80, 0x20)},
                              {QStringLiteral("blue.mkv"), QColor(0x30, 0x50, 0xd0)}};
    for (const Dropped& m : movies) {
        const QString path = home.filePath(m.name);
        if (m.name.endsWith(QLatin1String(".gif"))) {
            ASSERT_TRUE(makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                                        QStringLiteral("color=c=%1:s=480x270:d=1:r=10")
                                            .arg(m.colour.name().replace(u'#', QStringLiteral("0x"))),
                                        path},
                                       60000, QProcess::SeparateChannels)
                            .ok);
        } else {
            ASSERT_TRUE(makeMovie(path, {640, 360}, m.colour.name().replace(u'#', QStringLiteral("0x"))));
        }
    }
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    writeTestFile(notes, "not a movie\n");
    ASSERT_TRUE(start());
    ASSERT_TRUE(send(home, other));
    ASSERT_TRUE(awaitEditors(1)) << logText(home).toStdString();

    int open = 1;
    for (const Dropped& m : movies) {
        const QString empty = openEmptyEditor(open);
        ASSERT_FALSE(empty.isEmpty()) << logText(home).toStdString();
        const QStringList before = seen;
        const XdndDropResult result = dropFiles(geometryOf(empty).center(), {home.filePath(m.name), notes});
        EXPECT_EQ(result.status, 0) << m.name.toStdString() << ": " << result.said.toStdString();
        ASSERT_EQ(app.state(), QProcess::Running) << m.name.toStdString() << " killed the application\n"
                                                  << logText(home).toStdString();
        // The empty editor gives way to the movie's.
        ASSERT_TRUE(waitWhileRunning(
            app,
            [&] {
                seen = editors();
                return seen.size() == open + 1 && !seen.contains(empty);
            },
            15000))
            << m.name.toStdString() << "\n"
            << logText(home).toStdString();
        ++open;
        QString opened;
        for (const QString& id : seen)
            if (!before.contains(id))
                opened = id;
        ASSERT_FALSE(opened.isEmpty());
        EXPECT_TRUE(waitUntil([&] { return showsColour(playerArea(geometryOf(opened)), m.colour); }, 15000))
            << m.name.toStdString() << " shows in its editor\n"
            << logText(home).toStdString();
    }
    EXPECT_FALSE(logText(home).contains(QStringLiteral("notes.txt"))) << "only the first file counts";
}

// Drops that cannot open say which and why in the alert, keep the empty editor and the application.
TEST_P(DropRoads, BadDropsOnTheEmptyEditorSayWhy) {
    writeDefaults();
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    writeTestFile(notes, "not a movie\n");
    const QString folder = home.filePath(QStringLiteral("Clips"));
    QDir().mkpath(folder);
    const QString vanishing = home.filePath(QStringLiteral("vanishing.mp4"));
    ASSERT_TRUE(makeMovie(vanishing, {320, 180}, QStringLiteral("0x20c040")));
    ASSERT_TRUE(start());
    const QString empty = openEmptyEditor(0);
    ASSERT_FALSE(empty.isEmpty()) << logText(home).toStdString();
    const QPoint zone = geometryOf(empty).center();

    struct Case {
        QStringList files;
        QString removed;
        QString message;
    };
    const Case cases[] = {
        {{notes}, {}, QStringLiteral("Please select a valid video or GIF file")},
        {{folder}, {}, QStringLiteral("Please select a valid video or GIF file")},
        {{notes, vanishing}, {}, QStringLiteral("Please select a valid video or GIF file")},
        {{vanishing}, vanishing, QStringLiteral("File not found")},
    };
    for (const Case& c : cases) {
        const XdndDropResult result = dropFiles(zone, c.files, c.removed);
        EXPECT_NE(result.status, 4) << c.files.join(u' ').toStdString() << ": " << result.said.toStdString();
        EXPECT_EQ(awaitAlertAndDismiss(), c.message) << c.files.join(u' ').toStdString();
        ASSERT_EQ(app.state(), QProcess::Running) << logText(home).toStdString();
        ASSERT_TRUE(awaitEditors(1));
        EXPECT_EQ(seen, QStringList{empty});
    }
    EXPECT_TRUE(logText(home).contains(QStringLiteral("Video editor load rejected; invalid type")));
    EXPECT_TRUE(logText(home).contains(QStringLiteral("Video editor load rejected; file missing")));
}

// A PNG dropped on the empty annotation editor's drop zone becomes its image.
TEST_P(DropRoads, APictureDroppedOnTheEmptyAnnotationEditorIsItsImage) {
    writeDefaults();
    const QString png = writePng(QStringLiteral("magenta.png"), {320, 240}, QColor(255, 0, 255));
    ASSERT_TRUE(start());
    ASSERT_TRUE(send(home, QStringLiteral("zurivedizoduvu://open/annotate")));
    const QString editor = awaitOnlyVisibleWindow(QStringLiteral("annotated_image"));
    const QRect frame = geometryOf(editor);
    const XdndDropResult result = dropFiles(frame.center(), {png});
    EXPECT_EQ(result.status, 0) << result.said.toStdString();
    ASSERT_EQ(app.state(), QProcess::Running) << logText(home).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            const QColor c = screenPixel(frame.center());
            return c.red() > 200 && c.green() < 60 && c.blue() > 200;
        },
        10000))
        << "the dropped picture shows on the canvas\n"
        << logText(home).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Compositing, DropRoads, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
