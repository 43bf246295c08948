/*
 * Exercises the empty editor window, where a video or GIF is dropped or picked from a file panel.
 * A chosen file passes through the manager, which either opens an editor and closes the empty
 * window or leaves it open with an error. Drops are built as Qt events and sent straight to the
 * zone, and the panel's choice comes from the scripted dialogs. The hand-over to the editor is
 * deferred, so the tests call settle() before they look at its result.
 */
#include "EditorFixture.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorEmptyStateView.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct DropZone : EditorFixture {
    // Returns null when the manager made no empty window, which the tests assert on before using
    // the zone.
    VideoEditorEmptyStateView* openEmpty() {
        manager.openEmptyEditor();
        return manager.emptyController() ? manager.emptyController()->emptyStateView() : nullptr;
    }
    // A drop as the window system delivers it: a uri-list, at the zone's middle. True when taken.
    static bool drop(VideoEditorEmptyStateView* zone, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPointF at = QRectF(zone->rect()).center();
        // The enter event has to come first: QApplication passes a drop to the widget that
        // accepted the drag's enter, so a drop sent alone would not arrive.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &enter);
        QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &event);
        // The mime data lives on this stack frame, so the zone has to take the URLs while it
        // handles the event and not in the deferred part.
        return event.isAccepted();
    }
    // Narrows the record of all dialogs to the refusals, which are logged as "invalid: name:
    // message".
    QStringList alerts() const { return services.scriptedDialogs.asked.filter(QStringLiteral("invalid: ")); }
};

TEST(DropZone, DroppedMovieOpensItsEditorAndTheZoneCloses) {
    DropZone f;
    VideoEditorEmptyStateView* zone = f.openEmpty();
    ASSERT_NE(zone, nullptr);
    const QUrl movie = f.file(QStringLiteral("drop.mov"));
    const QUrl second = f.file(QStringLiteral("second.mov"));
    EXPECT_TRUE(DropZone::drop(zone, {movie, second}));
    // The window system still uses the drop's window until the drop returns: the hand-over,
    // which closes it, comes after.
    EXPECT_NE(f.manager.emptyController(), nullptr);
    EditorFixture::settle();
    EXPECT_EQ(f.manager.emptyController(), nullptr);
    VideoEditorWindowController* editor = f.manager.controllerForFile(movie);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(f.manager.controllerForFile(second), nullptr) << "only the first file counts";
    // Used in place: the dropped path is both the file and its original location.
    EXPECT_EQ(editor->state()->sourceURL(), movie);
    EXPECT_EQ(editor->state()->originalURL(), movie);
    EXPECT_TRUE(f.alerts().isEmpty());
    EXPECT_FALSE(f.services.calls.contains(QStringLiteral("accessory")));
}

// One zone serves all rows, which also shows that a refusal leaves it ready for the next drop.
TEST(DropZone, RefusalsTellWhy) {
    DropZone f;
    VideoEditorEmptyStateView* zone = f.openEmpty();
    ASSERT_NE(zone, nullptr);
    const QUrl picture = f.file(QStringLiteral("shot.png"), Content::png);
    const QUrl deleted = f.file(QStringLiteral("deleted.mp4"));
    // The file is created and then removed, so its path and type look right and just its existence
    // fails.
    QFile::remove(deleted.toLocalFile());
    QDir().mkpath(f.home.filePath(QStringLiteral("folder")));
    const QUrl damaged = f.file(QStringLiteral("damaged.mp4"), QByteArray(64, '\x7f'));
    // Refuses this one file and lets the others pass, so the rows before it fail for their own
    // reasons. The expected message is the one for unreadable files, not the one for a wrong type.
    f.services.readable = [damaged](const QUrl& url) { return url != damaged; };
    // The alert names the file and why.
    struct Case {
        QList<QUrl> urls;
        QString file, message;
    };
    const Case cases[] = {
        {{picture}, QStringLiteral("shot.png"), QStringLiteral("Please select a valid video or GIF file")},
        {{deleted}, QStringLiteral("deleted.mp4"), QStringLiteral("File not found")},
        {{QUrl::fromLocalFile(f.home.filePath(QStringLiteral("folder")))},
         QStringLiteral("folder"),
         QStringLiteral("Please select a valid video or GIF file")},
        {{QUrl(QStringLiteral("https://example.com/clip.mp4"))},
         QStringLiteral("clip.mp4"),
         QStringLiteral("Unsupported file type")},
        {{damaged}, QStringLiteral("damaged.mp4"), QStringLiteral("Could not read file")},
    };
    for (const Case& c : cases) {
        // Cleared for each row because the comparison below expects exactly one alert.
        f.services.scriptedDialogs.asked.clear();
        DropZone::drop(zone, c.urls);
        EditorFixture::settle();
        EXPECT_EQ(f.alerts(), QStringList({QStringLiteral("invalid: %1: %2").arg(c.file, c.message)}))
            << c.message.toStdString();
        EXPECT_EQ(zone->errorMessage(), c.message);
        // The window stays and no second one appears, so the user can try another file at once.
        EXPECT_NE(f.manager.emptyController(), nullptr);
        EXPECT_EQ(f.manager.openWindowCount(), 1);
    }
    EXPECT_TRUE(f.log.contains(QStringLiteral("Video editor drop rejected; unsupported type")));
    EXPECT_TRUE(f.log.contains(QStringLiteral("Video editor load rejected; file missing")));
}

TEST(DropZone, BrowsePanelAndEscape) {
    DropZone f;
    VideoEditorEmptyStateView* zone = f.openEmpty();
    ASSERT_NE(zone, nullptr);
    // An empty choice stands for a cancelled panel: it is logged, and the window stays without an
    // alert.
    f.services.scriptedDialogs.chosenFile = std::nullopt;
    zone->browseForVideo();
    EXPECT_TRUE(f.log.contains(QStringLiteral("Video editor browse cancelled")));
    EXPECT_NE(f.manager.emptyController(), nullptr);

    const QUrl gif = f.file(QStringLiteral("anim.gif"), Content::gif);
    f.services.scriptedDialogs.chosenFile = gif;
    zone->browseForVideo();
    EditorFixture::settle();
    ASSERT_NE(f.manager.controllerForFile(gif), nullptr);
    EXPECT_EQ(f.manager.controllerForFile(gif)->state()->originalURL(), gif);

    // Escape is Cancel: the empty window closes without a question.
    f.manager.openEmptyEditor();
    VideoEditorWindow* window = f.manager.emptyController()->window();
    window->activateWindow();
    // The key press is sent only once the window is active, so that it is handled as typed input.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EditorFixture::settle();
    EXPECT_EQ(f.manager.emptyController(), nullptr);
}

} // namespace
