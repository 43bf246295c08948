/*
 * Drives the transport row over a document with a fake player, then reads its labels, chips,
 * button sizes and the playback state. A test changes the document or sends a click or key, and
 * the row has to follow without being told. Transport builds the pieces in the order they depend
 * on each other: stored files, document, view. Checks on geometry run the event loop first, and
 * checks on keys need an active window with the focus in a known place.
 */
#include "Features/VideoEditor/Components/TimelineKeys.h"
#include "Features/VideoEditor/Components/VideoControlsView.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "TimelineTimes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Sees the events of one object before it does.
class EventSpy : public QObject {
public:
    // The filter goes on at construction; Qt drops it by itself when the spy is destroyed, so a
    // spy on the stack may go before the object it watches.
    EventSpy(QObject* watched, std::function<void(QEvent*)> seen) : m_seen(std::move(seen)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        m_seen(event);
        // False lets the event go on to the watched object; true would swallow it and change what
        // the test observes.
        return false;
    }

private:
    std::function<void(QEvent*)> m_seen;
};

// The order of the members matters: they are destroyed in reverse, so the view goes before the
// document it refers to, and the document before the log, defaults and files in `o`.
struct Transport {
    Opened o;
    std::unique_ptr<VideoEditorState> doc;
    std::unique_ptr<VideoControlsView> view;

    explicit Transport(double duration = 30, bool cursorSamples = false) {
        // The samples are stored under the movie's URL before the document opens, because the
        // fixture's metadata loader looks them up in that map.
        if (cursorSamples) {
            RecordingMetadata record;
            record.mouseSamples = {{0, 0.5, 0.5, true}, {30, 0.5, 0.5, true}};
            o.stored[o.movie] = record;
        }
        doc = o.open(o.movie);
        // A duration of 0 leaves the media facts unset, which is how a test gets a document of
        // unknown length.
        if (duration > 0)
            doc->setMediaFacts(seconds(duration), QSizeF(1920, 1080), {});
        view = std::make_unique<VideoControlsView>(*doc);
    }
};

} // namespace

TEST(VideoControlsView, SizeStepsFollowTheRowWidth) {
    // Both steps include their lower bound: 639 is still compact and 640 regular, 919 regular and
    // 920 wide. NaN compares false with every number, so it has to end in the wide case.
    struct Case {
        double width;
        VideoControlsLayoutStyle style;
    } cases[] = {{0, VideoControlsLayoutStyle::compact},
                 {639, VideoControlsLayoutStyle::compact},
                 {640, VideoControlsLayoutStyle::regular},
                 {919, VideoControlsLayoutStyle::regular},
                 {920, VideoControlsLayoutStyle::wide},
                 {4000, VideoControlsLayoutStyle::wide},
                 {std::numeric_limits<double>::quiet_NaN(), VideoControlsLayoutStyle::wide}};
    for (const auto& c : cases)
        EXPECT_EQ(VideoControlsLayout::forWidth(c.width), c.style) << c.width;
    EXPECT_EQ(VideoControlsLayout::metrics(VideoControlsLayoutStyle::compact).playButtonSize, 40);
    EXPECT_EQ(VideoControlsLayout::metrics(VideoControlsLayoutStyle::wide).timeLabelWidth, 50);

    Transport t;
    EXPECT_EQ(t.view->layoutStyle(), VideoControlsLayoutStyle::wide) << "before the row has a width";
    t.view->show();
    for (const auto& [width, style, play] : {std::tuple{639, VideoControlsLayoutStyle::compact, 40},
                                             {640, VideoControlsLayoutStyle::regular, 42},
                                             {920, VideoControlsLayoutStyle::wide, 44}}) {
        t.view->resize(width, 60);
        // Layout work is queued by the resize, so the button's width is read only after the event
        // loop has run.
        QApplication::processEvents();
        EXPECT_EQ(t.view->layoutStyle(), style) << width;
        EXPECT_EQ(t.view->playPauseButton()->width(), play) << width;
    }
}

TEST(VideoControlsView, ChipsShowWhatApplies) {
    Transport t(30, true);
    EXPECT_EQ(t.view->chipTexts(), QStringList());
    EXPECT_EQ(t.view->currentTimeLabel()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(t.view->durationLabel()->text(), QStringLiteral("00:30"));

    // Two overlapping automatic zooms at the playhead, the later one made manual: no "Auto".
    const QUuid first = t.doc->addZoom(2), second = t.doc->addZoom(3);
    t.doc->playback().seek(seconds(3.5));
    EXPECT_EQ(t.view->chipTexts(), (QStringList{"2", "Auto", "00:30"}));
    t.doc->setZoomMode(second, ZoomType::manual);
    EXPECT_EQ(t.view->chipTexts(), (QStringList{"2", "00:30"})) << "the later segment decides";
    // Disabled segments still count, but are never "Auto".
    t.doc->setZoomMode(second, ZoomType::auto_);
    // The second zoom is automatic again here, so only the disabling can take "Auto" away. The
    // count stays 2.
    t.doc->toggleZoomEnabled(first);
    t.doc->toggleZoomEnabled(second);
    EXPECT_EQ(t.view->chipTexts(), (QStringList{"2", "00:30"}));

    // Saved with a trim and a speed change: the speed chip alone, with the output length.
    Transport s;
    s.doc->setTrimEnd(seconds(20), true);
    EXPECT_EQ(s.view->chipTexts(), QStringList{"00:20"});
    // Ten of the 20 kept seconds run at double speed: 10 / 2 + 10 = 15 seconds of output.
    s.doc->addSpeed(0, 10, 2);
    s.doc->markAsSaved();
    EXPECT_EQ(s.view->chipTexts(), QStringList{"00:15"});
}

TEST(VideoControlsView, TheTransportStaysCentredBesideTheChips) {
    Transport t;
    t.view->resize(1000, 60);
    t.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.view.get()));
    // Gives the middle of the play button in the view's coordinates, with pending layout done
    // first, so that it compares directly with half the row's width.
    const auto centre = [&] {
        QApplication::processEvents();
        return t.view->playPauseButton()->mapTo(t.view.get(), t.view->playPauseButton()->rect().center()).x();
    };
    const int alone = centre();
    // Half of 1000, with one pixel of slack for rounding.
    EXPECT_NEAR(alone, 500, 1);
    t.doc->addZoom(1);
    t.doc->addSpeed(5, 10, 2);
    QApplication::processEvents();
    EXPECT_EQ(t.view->chipTexts().size(), 3);
    // Width is held back at the side for the chips. The centre is then measured again, since chips
    // that merely pushed the buttons along would move it from 500.
    EXPECT_GT(t.view->reservedSideWidth(), 0);
    EXPECT_NEAR(centre(), 500, 1);
}

TEST(VideoControlsView, ButtonsAndSpaceStepAndToggleUnlessATextFieldHasFocus) {
    Transport t;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    t.view->setParent(&window);
    layout->addWidget(t.view.get());
    window.resize(900, 120);
    window.show();
    window.activateWindow();
    // Focus and key handling depend on the active window, so nothing below means much before this
    // holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    t.doc->setTrimStart(seconds(2), false);
    t.doc->setTrimEnd(seconds(10), false);
    t.doc->playback().seek(seconds(2));
    QTest::mouseClick(t.view->stepBackButton(), Qt::LeftButton);
    EXPECT_EQ(t.doc->playbackState().currentTime(), seconds(2)) << "held at the trim start";
    // One step is a second: 2 becomes 3 here. From 9.6 it would reach 10.6, so the trim end at 10
    // cuts it short.
    QTest::mouseClick(t.view->stepForwardButton(), Qt::LeftButton);
    EXPECT_EQ(t.view->currentTimeLabel()->text(), QStringLiteral("00:03"));
    t.doc->playback().seek(seconds(9.6));
    QTest::mouseClick(t.view->stepForwardButton(), Qt::LeftButton);
    EXPECT_EQ(t.doc->playbackState().currentTime(), seconds(10)) << "stops exactly at the trim end";

    t.doc->playback().seek(seconds(4));
    t.view->setFocus();
    // The key is sent to the window and not to the view, so Space must start playback without
    // being aimed at the row.
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(t.doc->playbackState().isPlaying());
    QTest::mouseClick(t.view->playPauseButton(), Qt::LeftButton);
    EXPECT_FALSE(t.doc->playbackState().isPlaying());

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_FALSE(t.doc->playbackState().isPlaying());
    EXPECT_EQ(field->text(), QStringLiteral(" ")) << "the space is the field's";

    // A control keeps Space (a check box toggles, a combo box opens); the timeline's rows pass it
    // to Play.
    auto* box = new QCheckBox(QStringLiteral("Loop"), &window);
    layout->addWidget(box);
    auto* combo = new QComboBox(&window);
    combo->addItems({QStringLiteral("MP4"), QStringLiteral("GIF")});
    layout->addWidget(combo);
    // A bare widget that takes the focus stands in for a timeline row; passSpaceToPlay is what
    // sets it apart from the check box and the combo box.
    auto* row = new QWidget(&window);
    row->setFocusPolicy(Qt::StrongFocus);
    TimelineKeys::passSpaceToPlay(*row);
    layout->addWidget(row);
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(combo), row})
        w->show(); // added to a shown window: shown only later otherwise, and refusing the focus
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked()) << "Space was the check box's";
    EXPECT_FALSE(t.doc->playbackState().isPlaying());
    int comboKeys = 0;
    EventSpy spy(combo, [&](QEvent* e) {
        // Only the key press counts. The release, and the shortcut query Qt sends ahead of a
        // press, have other event types.
        comboKeys += e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space;
    });
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Space);
    EXPECT_EQ(comboKeys, 1) << "Space reached the combo box";
    EXPECT_FALSE(t.doc->playbackState().isPlaying());
    // An open popup would keep the keyboard to itself, so it closes before the row is tried.
    combo->hidePopup();
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Space);
    EXPECT_TRUE(t.doc->playbackState().isPlaying());
    // The window is destroyed before `t` and deletes its children. Without this the view would be
    // deleted there and again by its unique_ptr.
    t.view->setParent(nullptr);
}

TEST(VideoControlsView, AnUnknownLengthShowsZeroAndNoChip) {
    Transport t(0);
    t.view->resize(800, 60);
    EXPECT_EQ(t.view->durationLabel()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(t.view->currentTimeLabel()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(t.view->chipTexts(), QStringList());
}
