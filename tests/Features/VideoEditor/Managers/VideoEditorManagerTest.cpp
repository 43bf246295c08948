/*
 * Drives a VideoEditorManager over fake services and checks which window a card, a file or the
 * empty drop zone ends up in. The fixture's services record their calls as text, so a test opens
 * or closes an editor, lets the event loop settle, and compares the recorded calls and log entries
 * with what it expects. Cards are looked up by their id and plain files by their location, and the
 * tests cover the crossing between the two. The last part leaves the manager aside and runs the
 * file type check over small files written to a temporary home.
 */
#include "EditorFixture.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorFileTypes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using Fixture = EditorFixture;

// The call list is compared whole, so an extra call or a changed order fails as much as a missing
// one.
TEST(VideoEditorManager, OneWindowPerCardWithItsCountdownHeldUntilClose) {
    Fixture f;
    QuickAccessItem item = f.card(f.file(QStringLiteral("rec.mp4")));
    item.cloudURL = QUrl(QStringLiteral("https://example.com/rec.mp4"));
    item.cloudKey = QStringLiteral("k/rec.mp4");
    f.manager.openEditor(item);
    // The second request must find the first window: the count stays 1, one "reused" entry is
    // logged, and the list below holds a single "pause" and a single "windowOpen".
    f.manager.openEditor(item);
    ASSERT_EQ(f.manager.openWindowCount(), 1);
    EXPECT_EQ(f.log.entries(QStringLiteral("Video editor reused")).size(), 1u);
    VideoEditorWindowController* editor = f.manager.controllerForItem(item.id);
    ASSERT_TRUE(editor && editor->state());
    // A capture uploaded before opens knowing its link.
    EXPECT_EQ(editor->state()->cloudURL(), item.cloudURL);
    EXPECT_EQ(editor->state()->cloudKey(), item.cloudKey);
    const QString id = FakeVideoEditorServices::text(item.id);
    EXPECT_EQ(f.services.calls,
              QStringList({"regular", "document rec.mp4", "pause " + id, "windowOpen " + id + " true"}));

    // Cleared so that the next comparison holds the calls of the close alone: the countdown
    // resumes after the window is reported closed, and the application turns accessory last.
    f.services.calls.clear();
    editor->window()->close();
    Fixture::settle();
    EXPECT_EQ(f.manager.openWindowCount(), 0);
    EXPECT_EQ(f.services.calls, QStringList({"windowOpen " + id + " false", "resume " + id, "accessory"}));
    EXPECT_TRUE(f.log.contains(QStringLiteral("Video editor window closed")));
}

// The file registry keys by the canonical path; a file on a card opens the card's editor.
TEST(VideoEditorManager, SpellingsOfOneFileReachOneEditor) {
    Fixture f;
    const QUrl movie = f.file(QStringLiteral("clip.mov"));
    // The folder has to exist, because "sub/../clip.mov" is a path the file system can resolve
    // only through a real "sub".
    QDir().mkpath(f.home.filePath(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(f.home.filePath(QStringLiteral("clip.mov")),
                            f.home.filePath(QStringLiteral("link.mov"))));
    const QStringList spellings{
        f.home.filePath(QStringLiteral("clip.mov")), f.home.filePath(QStringLiteral("./clip.mov")),
        f.home.filePath(QStringLiteral("sub/../clip.mov")), f.home.filePath(QStringLiteral("link.mov"))};
    for (const QString& path : spellings)
        f.manager.openEditor(QUrl::fromLocalFile(path));
    EXPECT_EQ(f.manager.openWindowCount(), 1);
    // Four spellings were opened: the first makes the window and the other three reuse it.
    EXPECT_EQ(f.log.entries(QStringLiteral("Video editor reused")).size(), 3u);
    EXPECT_EQ(VideoEditorManager::fileKey(QUrl::fromLocalFile(spellings.last())),
              VideoEditorManager::fileKey(movie));

    const QUrl recording = f.file(QStringLiteral("rec.mp4"));
    const QuickAccessItem item = f.card(recording);
    // Offers the card to the manager, which is then asked for the same recording by path, spelled
    // with "./" so that plain text comparison would not match.
    f.services.items = {item};
    f.manager.openEditor(QUrl::fromLocalFile(f.home.filePath(QStringLiteral("./rec.mp4"))), movie);
    ASSERT_NE(f.manager.controllerForItem(item.id), nullptr);
    // The editor is registered under the card's id and not under the file as well, so a lookup by
    // file finds nothing.
    EXPECT_EQ(f.manager.controllerForFile(recording), nullptr);
    EXPECT_TRUE(f.services.calls.contains("pause " + FakeVideoEditorServices::text(item.id)));
    // The second location is not used on the card's road.
    EXPECT_EQ(f.manager.controllerForItem(item.id)->state()->originalURL(), recording);
}

TEST(VideoEditorManager, RefusesWhatIsNoVideo) {
    Fixture f;
    const QUrl picture = f.file(QStringLiteral("shot.png"), Content::png);
    // The file is made and then removed, which leaves a location with a movie's name and nothing
    // behind it.
    const QUrl gone = f.file(QStringLiteral("gone.mp4"));
    QFile::remove(gone.toLocalFile());
    QDir().mkpath(f.home.filePath(QStringLiteral("folder.mov")));
    QuickAccessItem screenshot = f.card(picture);
    // A card is refused here by a screenshot type together with a PNG file; the plain picture
    // below has no card to speak for it.
    screenshot.itemType = QuickAccessItemType::screenshot;
    f.manager.openEditor(screenshot);
    f.manager.openEditor(picture);
    f.manager.openEditor(gone);
    f.manager.openEditor(QUrl::fromLocalFile(f.home.filePath(QStringLiteral("folder.mov"))));
    f.manager.openEditor(QUrl(QStringLiteral("https://example.com/clip.mp4")));
    EXPECT_EQ(f.manager.openWindowCount(), 0);
    // A refusal must come before any side effect: no "regular", no "document" and no paused
    // countdown may have been recorded.
    EXPECT_TRUE(f.services.calls.isEmpty()) << f.services.calls.join(", ").toStdString();
}

// The last editor's close hands the decision over one turn later, and annotation editors keep
// the application regular.
TEST(VideoEditorManager, AccessoryOnlyAfterTheLastEditorOfEitherKind) {
    Fixture f;
    f.manager.openEditor(f.file(QStringLiteral("a.mp4")));
    f.manager.openEditor(f.file(QStringLiteral("b.mp4")));
    f.manager.controllerForFile(f.file(QStringLiteral("a.mp4")))->window()->close();
    Fixture::settle();
    // b.mp4 is still open, so closing a.mp4 must not turn the application accessory.
    EXPECT_FALSE(f.services.calls.contains(QStringLiteral("accessory")));
    f.services.annotationEditorsOpen = true;
    f.manager.controllerForFile(f.file(QStringLiteral("b.mp4")))->window()->close();
    Fixture::settle();
    EXPECT_FALSE(f.services.calls.contains(QStringLiteral("accessory")));
    EXPECT_FALSE(f.manager.hasOpenWindows());

    f.services.annotationEditorsOpen = false;
    f.manager.openEmptyEditor();
    // Reuses the empty window, so the single close below is enough to leave no editor open.
    f.manager.openEmptyEditor();
    EXPECT_TRUE(f.log.contains(QStringLiteral("Empty video editor reused")));
    f.manager.emptyController()->window()->close();
    Fixture::settle();
    // The calls were not cleared during this test, so a count of 1 also rules out an earlier turn
    // to accessory.
    EXPECT_EQ(f.services.calls.count(QStringLiteral("accessory")), 1);
}

// The empty editor hands a file over: the file's editor opens before the empty one closes, and
// the application never turns back to the tray between them.
TEST(VideoEditorManager, HandOverOpensTheFileBeforeClosingTheDropZone) {
    Fixture f;
    f.manager.openEmptyEditor();
    VideoEditorWindowController* empty = f.manager.emptyController();
    ASSERT_NE(empty, nullptr);
    // Guarded, because closing may delete the window; the pointer then reads null instead of
    // dangling.
    QPointer<VideoEditorWindow> emptyWindow = empty->window();
    bool emptyOpenWhenFileOpened = false;
    const QUrl movie = f.file(QStringLiteral("dropped.mov"));
    f.services.calls.clear();
    // The order can be seen only at the moment of closing. After settling, the file's editor
    // exists and the empty one is gone whichever came first.
    QObject::connect(emptyWindow, &VideoEditorWindow::willClose,
                     [&] { emptyOpenWhenFileOpened = f.manager.controllerForFile(movie) != nullptr; });
    empty->onVideoLoaded(movie, movie);
    Fixture::settle();
    EXPECT_TRUE(emptyOpenWhenFileOpened);
    EXPECT_EQ(f.manager.emptyController(), nullptr);
    EXPECT_TRUE(emptyWindow.isNull() || !emptyWindow->isVisible());
    ASSERT_NE(f.manager.controllerForFile(movie), nullptr);
    EXPECT_TRUE(f.manager.controllerForFile(movie)->window()->isVisible());
    EXPECT_FALSE(f.services.calls.contains(QStringLiteral("accessory")));
}

// One file to write and the answer expected for it; name and content are set apart so that they
// can disagree.
struct TypeCase {
    const char* name;
    QByteArray content;
    bool video;
};

TEST(VideoEditorFileTypes, ContentFirstThenTheName) {
    const TypeCase cases[] = {
        {"clip.mp4", Content::mp4, true},
        {"clip.bin", Content::mp4, true}, // the content says movie
        {"clip.mkv", Content::matroska, true},
        // A whole Matroska header sniffs as the container, which a movie type refines.
        {"film.mkv", Content::matroskaDocument, true},
        {"film.bin", Content::matroskaDocument, true},
        {"photo.jpg", Content::jpeg, false}, // Motion JPEG refines JPEG: a picture stays one
        {"anim.gif", Content::gif, true},
        {"anim.dat", Content::gif, true},             // image/gif by content
        {"shot.mp4", Content::png, false},            // a picture named as a movie
        {"broken.mp4", QByteArray(64, '\x7f'), true}, // unreadable bytes: the name decides
        {"empty.mov", QByteArray(), true},
        {"claims.webm", "just some text\n", true},
        {"notes.txt", "just some text\n", false},
        {"blob.GIF", QByteArray(64, '\x7f'), true}, // the ".gif" fallback in any case
        {"blob.bin", QByteArray(64, '\x7f'), false},
    };
    // Each case becomes a real file, since the check takes a path and has both the name and the
    // bytes to go by.
    TempHome home;
    for (const TypeCase& c : cases) {
        const QString path = home.filePath(QString::fromLatin1(c.name));
        writeTestFile(path, c.content);
        EXPECT_EQ(VideoEditorFileTypes::isVideoFile(path), c.video) << c.name;
    }
    // A movie's name is not enough without a regular file: a folder called dir.mp4 and a path with
    // nothing there are both refused.
    QDir().mkpath(home.filePath(QStringLiteral("dir.mp4")));
    EXPECT_FALSE(VideoEditorFileTypes::isVideoFile(home.filePath(QStringLiteral("dir.mp4"))));
    EXPECT_FALSE(VideoEditorFileTypes::isVideoFile(home.filePath(QStringLiteral("missing.mp4"))));
}

} // namespace
