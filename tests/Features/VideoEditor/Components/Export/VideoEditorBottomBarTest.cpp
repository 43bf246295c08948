/*
 * Checks the editor's bottom bar against a real document: which state its cloud button takes, when
 * an upload request is passed on, and how the main and cancel actions are reached. A small fixture
 * puts the bar in a shown window and lets a test switch two environment answers, shown and stale,
 * through plain flags. A changed flag announces nothing, so the tests call refresh before they
 * look at the button. Requests are counted with signal spies whose totals run on through a test.
 */
#include "Features/VideoEditor/Components/Export/VideoEditorBottomBar.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Shared/Components/EditorKit/BottomBarButton.h"

#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using State = VideoEditorBottomBar::CloudButtonState;

// The order of the members matters. The window is declared after the document state, so it is
// destroyed first and takes its child, the bar, with it while the state the bar was built on still
// exists.
struct Bar {
    Opened opened;
    std::unique_ptr<VideoEditorState> state = opened.open(opened.movie);
    bool shown = true;
    bool stale = false;
    QWidget window;
    VideoEditorBottomBar* bar = new VideoEditorBottomBar(*state, QStringLiteral("Convert"), &window);

    Bar() {
        // The two functions read the flags at each call, so a test can change them after the bar
        // is built. They capture this, so a Bar must stay where it was made.
        bar->setCloudEnvironment({[this] { return shown; }, [this] { return stale; }});
        window.resize(700, 80);
        bar->resize(700, 80);
        window.show();
    }
};

} // namespace

TEST(VideoEditorBottomBar, CloudButtonFollowsTheLinkTheKeyUnsavedEditsAndStaleness) {
    // Each row gives four conditions and the expected look. The second and third rows show that a
    // key alone is not enough: with the link the file counts as uploaded, without it the button
    // offers a new upload.
    struct Case {
        bool link, key, edited, stale;
        State state;
        const char* tooltip;
        bool enabled;
    } cases[] = {
        {false, false, false, false, State::upload, "Upload to Cloud", true},
        {true, true, false, false, State::uploaded, "Uploaded to Cloud", false},
        {false, true, false, false, State::reupload, "Re-upload to Cloud", true},
        // A link that no longer shows the file is offered again, with the overwrite question.
        {true, true, true, false, State::reupload, "Re-upload to Cloud", true},
        {true, true, false, true, State::reupload, "Re-upload to Cloud", true},
    };
    for (const auto& c : cases) {
        Bar b;
        b.stale = c.stale;
        b.state->setMediaFacts(MediaTime::fromSeconds(10), {640, 360}, {});
        if (c.link)
            b.state->setCloudURL(QUrl("https://cdn.example/clip.mov"));
        if (c.key)
            b.state->setCloudKey(QStringLiteral("k1"));
        if (c.edited)
            b.state->addZoom(1);
        // The stale flag was set after the bar was built, so the bar has to be told to ask again.
        b.bar->refresh();
        SCOPED_TRACE(c.tooltip);
        EXPECT_EQ(b.bar->cloudButtonState(), c.state);
        EXPECT_EQ(b.bar->cloudButton()->toolTip(), c.tooltip);
        EXPECT_EQ(b.bar->cloudButton()->isEnabled(), c.enabled);
        EXPECT_DOUBLE_EQ(b.bar->cloudButton()->opacity(), c.enabled ? 1.0 : 0.6);
        EXPECT_EQ(b.bar->cloudButton()->icon(),
                  c.state == State::uploaded ? "checkmark.icloud" : "icloud.and.arrow.up");
    }
}

TEST(VideoEditorBottomBar, UploadRequestsActOnlyWhereTheButtonWouldTakeAClick) {
    Bar b;
    QSignalSpy requested(b.bar, &VideoEditorBottomBar::cloudUploadRequested);
    // A fresh document has no link, so this request goes through. The count then stays at 1 to the
    // end of the test, as each later request must be refused.
    b.bar->requestCloudUpload();
    EXPECT_EQ(requested.count(), 1);

    // Hidden (no storage or the card action off): no button and the request does nothing.
    b.shown = false;
    b.bar->refresh();
    EXPECT_FALSE(b.bar->cloudButton()->isVisible());
    b.bar->requestCloudUpload();
    EXPECT_EQ(requested.count(), 1);

    // While an upload runs the button is disabled and the line shows, keeping the bar's height.
    b.shown = true;
    // The height is taken before the upload starts and compared after it ends, so the progress
    // line must not leave the bar taller or shorter.
    const int height = b.bar->sizeHint().height();
    b.bar->setCloudUploading(true);
    EXPECT_FALSE(b.bar->cloudButton()->isEnabled());
    EXPECT_TRUE(b.bar->progressLine()->isVisible());
    b.bar->requestCloudUpload();
    EXPECT_EQ(requested.count(), 1);
    b.bar->setCloudUploadProgress(0.8, 0);
    // The line counts in thousandths: 0.8 of the upload is 800.
    EXPECT_EQ(b.bar->progressLine()->value(), 800);
    b.bar->setCloudUploading(false);
    EXPECT_FALSE(b.bar->progressLine()->isVisible());
    EXPECT_EQ(b.bar->sizeHint().height(), height);

    // Uploaded: a request does nothing.
    b.state->setCloudURL(QUrl("https://cdn.example/clip.mov"));
    // The link was set without a key and no refresh follows, and the request must still be
    // refused.
    b.bar->requestCloudUpload();
    EXPECT_EQ(requested.count(), 1);
}

TEST(VideoEditorBottomBar, CtrlSRunsThePrimaryActionAndCancelHasNoShortcut) {
    Bar b;
    b.window.activateWindow();
    // Qt runs a window's shortcuts while that window is active, so without this wait the Ctrl+S
    // below could go unheard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b.window));
    QSignalSpy primary(b.bar, &VideoEditorBottomBar::primaryActionRequested);
    QSignalSpy cancel(b.bar, &VideoEditorBottomBar::cancelRequested);
    EXPECT_EQ(b.bar->primaryButton()->text(), "Convert");
    QTest::keyClick(&b.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(primary.count(), 1);
    // Escape must not cancel the edit by accident; the cancel signal comes from the button's click
    // alone.
    QTest::keyClick(&b.window, Qt::Key_Escape);
    EXPECT_EQ(cancel.count(), 0);
    b.bar->cancelButton()->click();
    EXPECT_EQ(cancel.count(), 1);
    b.bar->primaryButton()->click();
    // Two in all: one from the shortcut above and one from this click.
    EXPECT_EQ(primary.count(), 2);
}
