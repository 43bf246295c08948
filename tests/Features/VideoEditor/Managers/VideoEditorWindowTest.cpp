#include "EditorFixture.h"

#include "Features/VideoEditor/Components/Export/VideoExportSettingsPanel.h"
#include "Features/VideoEditor/Components/Timeline/SpeedTimelineTrack.h"
#include "Features/VideoEditor/Components/Transport/AnimatedGIFView.h"
#include "Features/VideoEditor/Components/Transport/ZoomableVideoPlayerSection.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Managers/VideoEditorMainView.h"
#include "Platform/WindowSystem/WindowCascade.h"
#include "Shared/Components/EditorKit/ColorSwatches.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QRegularExpression>

#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Window : EditorFixture {
    VideoEditorWindowController* open(const QString& name, const QByteArray& content = Content::mp4) {
        const QUrl url = file(name, content);
        manager.openEditor(url);
        VideoEditorWindowController* c = manager.controllerForFile(url);
        if (c) {
            c->window()->activateWindow();
            (void)QTest::qWaitForWindowActive(c->window());
        }
        return c;
    }
    // A document with facts, so that zooms have a movie to sit on.
    static void giveLength(VideoEditorState& state, double seconds = 10) {
        state.setMediaFacts(MediaTime::fromSeconds(seconds, MediaTime::frameTimescale), QSizeF(640, 360), {});
    }
};

TEST(VideoEditorWindow, VideoLayoutCentredWithItsPreviewAndTitledWithItsFile) {
    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("clip.mov"));
    ASSERT_TRUE(c && c->mainView());
    VideoEditorWindow* w = c->window();
    // 1200 × 800 where the screen has room, centred on it with its frame inside the free area.
    const QRect screen = w->screen()->availableGeometry();
    const QRect expected = WindowCascade::centredInside(QSize(1200, 800), screen);
    EXPECT_TRUE(screen.contains(expected));
    EXPECT_EQ(w->size(), expected.size());
    EXPECT_LE((w->geometry().center() - expected.center()).manhattanLength(), 4);
    EXPECT_GE(w->minimumWidth(), 400);
    EXPECT_GE(w->minimumHeight(), 300);
    EXPECT_FALSE(c->mainView()->isGIF());
    EXPECT_NE(c->mainView()->findChild<ZoomableVideoPlayerSection*>(), nullptr);
    EXPECT_EQ(c->mainView()->findChild<AnimatedGIFView*>(), nullptr);
    EXPECT_EQ(c->mainView()->primaryActionTitle(), QStringLiteral("Convert"));
    // The window manager shows the file's name, and the mark while there are edits.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("clip.mov[*]"));

    // The edited mark follows the document both ways.
    Window::giveLength(*c->state());
    const QUuid zoom = c->state()->addZoom(1);
    EXPECT_TRUE(w->isWindowModified());
    c->state()->removeZoom(zoom);
    EXPECT_FALSE(w->isWindowModified());
    ASSERT_TRUE(c->state()->renameFile(QStringLiteral("talk")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("talk.mov[*]"));
}

// Every object of the editor's tree is heard by a name a person understands, hidden ones too (the
// export overlay during an export, the custom colour picker opened); the window is a frame named by
// its file.
TEST(VideoEditorWindow, EveryObjectOfTheTreeIsNamedForAPerson) {
    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("clip.mov"));
    ASSERT_TRUE(c && c->mainView());
    Window::giveLength(*c->state());
    c->state()->setLeftSidebarVisible(true);
    c->state()->setExporting(true);
    auto* custom = c->window()->findChild<CustomColorPickerControl*>();
    ASSERT_TRUE(custom);
    custom->beginCustomColorDraft();
    ASSERT_TRUE(custom->popover());

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(c->window());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->role(), QAccessible::Window);
    // As the title shows it, with the edited mark while there are edits.
    EXPECT_TRUE(window->text(QAccessible::Name).startsWith(QStringLiteral("clip.mov")))
        << window->text(QAccessible::Name).toStdString();
    const QRegularExpression identifier(QStringLiteral("^[a-z]+[A-Z][A-Za-z]*$"));
    QStringList identifiers;
    QSet<QString> names;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 40)
            return;
        const QString name = node->text(QAccessible::Name);
        names.insert(name);
        if (identifier.match(name).hasMatch())
            identifiers << name;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(window, 0);
    walk(QAccessible::queryAccessibleInterface(custom->popover()), 0);
    EXPECT_TRUE(identifiers.isEmpty()) << identifiers.join(u',').toStdString();
    for (const char* heard : {"Exporting Video", "Saturation and Brightness", "Hue", "Opacity"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(heard))) << heard;
    custom->cancelCustomColorDraft();
    c->state()->setExporting(false);
}

TEST(VideoEditorWindow, GIFLayoutByTheLastExtensionOnly) {
    struct Case {
        const char* name;
        bool gif;
    };
    for (const Case& c : {Case{"a.gif", true}, Case{"a.GIF", true}, Case{"a.gif.mov", false},
                          Case{"a.mov.gif", true}, Case{"gif", false}})
        EXPECT_EQ(VideoEditorMainView::isGIFLayout(QUrl::fromLocalFile(QStringLiteral("/tmp/") + c.name)),
                  c.gif)
            << c.name;

    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("anim.GIF"), Content::gif);
    ASSERT_TRUE(c && c->mainView());
    EXPECT_TRUE(c->mainView()->isGIF());
    EXPECT_NE(c->mainView()->findChild<AnimatedGIFView*>(), nullptr);
    EXPECT_EQ(c->mainView()->findChild<ZoomableVideoPlayerSection*>(), nullptr);
    // No zoom keys in a GIF; Ctrl+U is still this window's.
    QSignalSpy upload(c->mainView(), &VideoEditorMainView::cloudUploadRequested);
    QTest::keyClick(c->window(), Qt::Key_Z);
    EXPECT_TRUE(c->state()->zoomSegments().empty());
    QTest::keyClick(c->window(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(upload.count(), 1);
}

TEST(VideoEditorWindow, CurrentFrameImageIndex) {
    struct Case {
        int count;
        double duration, time;
        std::optional<int> index;
    };
    const Case cases[] = {
        {10, 20, 19.9, 8}, {10, 20, 20, 9}, {10, 20, 0, 0}, {1, 20, 15, 0},  {10, 20, 25, 9},
        {10, 20, -3, 0},   {0, 20, 5, {}},  {10, 0, 5, {}}, {10, -1, 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoEditorMainView::currentFrameIndex(c.count, c.duration, c.time), c.index)
            << c.count << " images, " << c.duration << " s, at " << c.time;
}

// Z adds a zoom at the playhead and Delete (or Backspace) removes the selected one, never while a
// text field has the keys.
TEST(VideoEditorWindow, ZoomKeysAndTextFields) {
    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(c);
    VideoEditorState& state = *c->state();
    Window::giveLength(state);
    f.services.players.back()->advanceTo(MediaTime::fromSeconds(4.4, MediaTime::frameTimescale));
    ASSERT_NEAR(state.playbackState().currentTime().seconds().value_or(0), 4.4, 1e-6);
    QTest::keyClick(c->window(), Qt::Key_Z);
    ASSERT_EQ(state.zoomSegments().size(), 1u);
    // A zoom of two seconds centred on the playhead.
    EXPECT_NEAR(state.zoomSegments().front().startTime, 3.4, 1e-6);
    ASSERT_TRUE(state.selectedZoomId());

    auto* field = new QLineEdit(c->mainView());
    field->show();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }, 2000));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClick(field, Qt::Key_Z);
    EXPECT_EQ(state.zoomSegments().size(), 1u);
    EXPECT_EQ(field->text(), QStringLiteral("z"));

    field->clearFocus();
    c->window()->setFocus();
    QTest::keyClick(c->window(), Qt::Key_Backspace);
    EXPECT_TRUE(state.zoomSegments().empty());
    // Nothing selected: Delete does nothing.
    QTest::keyClick(c->window(), Qt::Key_Delete);
    EXPECT_TRUE(state.zoomSegments().empty());
}

// Delete removes the block clicked last: a speed block clicked after a zoom was selected goes, the
// zoom stays (and goes with the next Delete).
TEST(VideoEditorWindow, DeleteRemovesTheBlockClickedLast) {
    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(c);
    VideoEditorState& state = *c->state();
    Window::giveLength(state, 20);
    const QUuid zoom = state.addZoom(2);
    const auto speed = state.addSpeed(10, 13, 2);
    ASSERT_TRUE(speed);
    state.selectZoom(zoom);
    auto* track = c->mainView()->findChild<SpeedTimelineTrack*>();
    ASSERT_TRUE(track && track->isVisible());
    const SpeedSegment& block = state.speedSegments().front();
    const double x = track->core().layout({block.id, block.startTime, block.duration}).centerX();
    QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(int(x), track->height() / 2));
    ASSERT_TRUE(waitUntil([&] { return !track->hasPendingClick(); }, 3000));
    ASSERT_EQ(state.selectedSpeedId(), speed);
    ASSERT_EQ(state.selectedZoomId(), zoom);

    QTest::keyClick(c->window(), Qt::Key_Delete);
    EXPECT_TRUE(state.speedSegments().empty());
    ASSERT_EQ(state.zoomSegments().size(), 1u);
    QTest::keyClick(c->window(), Qt::Key_Delete);
    EXPECT_TRUE(state.zoomSegments().empty());
}

// Ctrl+U reaches only the bottom bar of the window it was pressed in.
TEST(VideoEditorWindow, CloudUploadRequestStaysInItsWindow) {
    Window f;
    VideoEditorWindowController* a = f.open(QStringLiteral("a.mp4"));
    VideoEditorWindowController* b = f.open(QStringLiteral("b.mp4"));
    ASSERT_TRUE(a && b);
    QSignalSpy uploadA(a->mainView(), &VideoEditorMainView::cloudUploadRequested);
    QSignalSpy uploadB(b->mainView(), &VideoEditorMainView::cloudUploadRequested);
    QTest::keyClick(b->window(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(uploadA.count(), 0);
    EXPECT_EQ(uploadB.count(), 1);
}

TEST(VideoEditorWindow, ClosingAsksOnlyForUnsavedEdits) {
    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(c);
    QPointer<VideoEditorWindow> w = c->window();
    Window::giveLength(*c->state());
    (void)c->state()->addZoom(2);
    auto& dialogs = f.services.scriptedDialogs;

    dialogs.unsavedAnswers = {VideoEditorUnsavedChoice::cancel};
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(dialogs.asked, QStringList({"unsaved"}));
    EXPECT_EQ(dialogs.lastWindow, w.data());

    dialogs.unsavedAnswers = {VideoEditorUnsavedChoice::save};
    c->handleCancel();
    EXPECT_TRUE(w->isVisible()) << "the save flow decides whether it closes";
    EXPECT_TRUE(f.log.contains(QStringLiteral("Video editor save requested")));

    // A second request while the sheet shows asks nothing more.
    w->close();
    w->close();
    EXPECT_EQ(dialogs.asked.count(QStringLiteral("unsaved")), 3);
    dialogs.pendingUnsaved(VideoEditorUnsavedChoice::dontSave);
    Window::settle();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_FALSE(f.manager.hasOpenWindows());

    // Unchanged: closes at once, paused.
    VideoEditorWindowController* d = f.open(QStringLiteral("other.mp4"));
    ASSERT_TRUE(d);
    d->state()->playback().play();
    FakeVideoEditorPlayer* player = f.services.players.back();
    d->window()->close();
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(dialogs.asked.count(QStringLiteral("unsaved")), 3);
    Window::settle();
    EXPECT_FALSE(f.manager.hasOpenWindows());
}

TEST(VideoEditorWindow, TemporaryCaptureSavesOtherFilesConvert) {
    Window f;
    f.services.tempFile = [](const QUrl& url) { return url.fileName().startsWith(QLatin1String("temp")); };
    VideoEditorWindowController* temp = f.open(QStringLiteral("temp-capture.mp4"));
    VideoEditorWindowController* other = f.open(QStringLiteral("kept.mp4"));
    ASSERT_TRUE(temp && other);
    EXPECT_EQ(temp->mainView()->primaryActionTitle(), QStringLiteral("Save"));
    EXPECT_EQ(other->mainView()->primaryActionTitle(), QStringLiteral("Convert"));
}

// A window closed while its movie is still being read: the late result finds the document gone.
TEST(VideoEditorWindow, LoadEndsQuietlyWhenTheWindowGoesFirst) {
    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(c);
    c->forceClose();
    Window::settle();
    EXPECT_FALSE(f.manager.hasOpenWindows());
    // Long enough for the worker's read of the broken file to end and come back.
    QTest::qWait(500);
    EXPECT_FALSE(f.log.contains(QStringLiteral("Video metadata loaded")));
}

} // namespace

// Made 420 px tall, the window keeps what its parts need, with an export tab open too: the tabs
// keep their height and nothing lies over the player.
TEST(VideoEditorWindow, AShortWindowKeepsEveryPartWhole) {
    Window f;
    VideoEditorWindowController* c = f.open(QStringLiteral("short.mov"));
    ASSERT_TRUE(c && c->mainView());
    Window::giveLength(*c->state());
    VideoEditorWindow* w = c->window();
    auto* panel = c->mainView()->findChild<VideoExportSettingsPanel*>();
    auto* player = c->mainView()->findChild<ZoomableVideoPlayerSection*>();
    ASSERT_TRUE(panel && player);
    const auto inWindow = [&](QWidget* part) { return QRect(part->mapTo(w, QPoint(0, 0)), part->size()); };
    for (int open : {-1, 1}) {
        SCOPED_TRACE(open);
        if (open >= 0)
            static_cast<QAbstractButton*>(panel->tabButtons()[open])->click();
        w->resize(1200, 420);
        QCoreApplication::processEvents();
        w->layout()->activate();
        EXPECT_GE(w->height(), w->layout()->minimumSize().height());
        for (QAbstractButton* tab : panel->tabButtons())
            EXPECT_EQ(tab->height(), tab->sizeHint().height()) << tab->text().toStdString();
        EXPECT_GE(panel->height(), panel->minimumSizeHint().height());
        EXPECT_FALSE(inWindow(player).intersects(inWindow(panel)));
        EXPECT_GE(player->height(), player->minimumHeight());
    }
}
