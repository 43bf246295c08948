/*
 * Drives the quick access settings pane through its real controls and checks what reaches the
 * manager, the swipe and action stores and the defaults file, and also the opposite way, from a
 * stored or changed value to the controls. Each test works on a fixture that owns the stores and a
 * pane that holds raw pointers into it. A test calls open() to use the fixture as it is, or
 * reload() to start again from given settings, before it touches the pane.
 */
#include "Features/Preferences/QuickAccess/QuickAccessSettingsView.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Features/QuickAccess/Models/QuickAccessPosition.h"
#include "Features/QuickAccess/QuickAccessFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using P = QuickAccessPosition;

namespace {

class PaneTest : public ::testing::Test {
protected:
    // Declared before pane so that it is destroyed after it; the pane was given raw pointers into
    // this fixture.
    std::unique_ptr<QuickAccessFixture> f = std::make_unique<QuickAccessFixture>();
    std::unique_ptr<QuickAccessSettingsView> pane;

    void open() {
        pane = std::make_unique<QuickAccessSettingsView>(QuickAccessSettingsView::Dependencies{
            f->manager.get(), f->swipeMode.get(), f->actions.get(), f->swipeActions.get(), &f->defaults});
        pane->show();
    }
    void reload(const QVariantMap& settings) {
        // The old pane has to go first, because replacing the fixture frees the stores it points
        // to. The new pane then reads the given settings as it would at a first opening.
        pane.reset();
        f = std::make_unique<QuickAccessFixture>(settings);
        open();
    }
    // isVisibleTo asks whether the widget would show if the pane did, so a row inside a hidden
    // section counts as hidden, and the result does not depend on a real window being on screen.
    bool shown(QWidget* w) const { return w->isVisibleTo(pane.get()); }
};

} // namespace

// Opening the pane writes no corner; a side chosen writes that side's bottom corner.
TEST_F(PaneTest, SidePickerWritesOnlyBottomCorners) {
    reload({{"floatingScreenshot.position", "topLeft"}});
    EXPECT_EQ(pane->sidePicker()->currentText(), "Left");
    // The picker knows only sides, so a top corner reads as its side while the stored corner
    // stays. Writing back on opening would turn topLeft into bottomLeft here.
    EXPECT_EQ(f->manager->position(), P::topLeft);
    EXPECT_EQ(f->defaults.string("floatingScreenshot.position"), "topLeft");
    // The picker already stands at index 0, and setting a combo box to its current index signals
    // no change, so the right side must be chosen before the left.
    pane->sidePicker()->setCurrentIndex(1);
    EXPECT_EQ(f->manager->position(), P::bottomRight);
    pane->sidePicker()->setCurrentIndex(0);
    EXPECT_EQ(f->manager->position(), P::bottomLeft);
    EXPECT_EQ(f->defaults.string("floatingScreenshot.position"), "bottomLeft");

    reload({{"floatingScreenshot.position", "topRight"}});
    EXPECT_EQ(pane->sidePicker()->currentText(), "Right");
    EXPECT_EQ(f->manager->position(), P::topRight);
}

// Each slider stores only its steps, rounded half away from zero.
TEST_F(PaneTest, SlidersStoreSteps) {
    open();
    // Positions are hundredths for size and sensitivity, with steps of 0.25, and tenths of a
    // second for the delay, with steps of one second. Size 137 is 5.48 steps and stores 5 of them,
    // 1.25; 138 is 5.52 steps and stores 6, 1.5. Delay 76 is 7.6 seconds and stores 8.
    const struct {
        QSlider* slider;
        int position;
        // Read through a function because the value has to be fetched after the slider has moved,
        // not while the table is being built.
        std::function<double()> stored;
        double expected;
    } moves[] = {
        {pane->sizeSlider(), 137, [&] { return f->manager->overlayScale(); }, 1.25},
        {pane->sizeSlider(), 138, [&] { return f->manager->overlayScale(); }, 1.5},
        {pane->sizeSlider(), 80, [&] { return f->manager->overlayScale(); }, 0.75},
        {pane->delaySlider(), 76, [&] { return f->manager->autoDismissDelay(); }, 8},
        {pane->delaySlider(), 300, [&] { return f->manager->autoDismissDelay(); }, 30},
        {pane->sensitivitySlider(), 113, [&] { return f->manager->swipeSensitivity(); }, 1.25},
        {pane->sensitivitySlider(), 62, [&] { return f->manager->swipeSensitivity(); }, 0.5},
    };
    for (const auto& m : moves) {
        m.slider->setValue(m.position);
        EXPECT_DOUBLE_EQ(m.stored(), m.expected) << m.position;
    }
    // The last size move was to 80, which is 3.2 steps, so 3 of them must have reached the
    // defaults. A missing value reads 0 here and fails.
    EXPECT_DOUBLE_EQ(f->defaults.optionalDouble("floatingScreenshot.overlayScale").value_or(0), 0.75);
}

// A delay stored by someone else shows where it is; the labels drop its fraction.
TEST_F(PaneTest, StoredDelayShowsAsItIs) {
    reload({{"floatingScreenshot.autoDismissDelay", 7.6}});
    // Position 76 is kept although a user moving the slider there would store 8 seconds. The label
    // cuts 7.6 to 7 rather than rounding it to 8.
    EXPECT_EQ(pane->delaySlider()->value(), 76);
    EXPECT_EQ(pane->delayLabel()->text(), "7s");
    EXPECT_EQ(pane->autoCloseRow()->descriptionLabel()->text(), "Closes after 7 seconds");
}

// Whatever number the file holds, the labels are defined: not-a-number reads 0, the huge and the
// infinite are held at the largest whole number, percentages are rounded.
TEST_F(PaneTest, ValueLabelsFromAnyNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Seconds are cut and percentages rounded. The row with 1.15 needs the rounding: in binary
    // floating point, 1.15 times 100 comes out just below 115, and cutting it would show 114%. The
    // limit 9007199254740992 is 2 to the power of 53, up to which a double holds each whole number
    // exactly.
    const struct {
        double value;
        const char* seconds;
        const char* percent;
    } cases[] = {
        {0.5, "0s", "50%"},
        {1.0, "1s", "100%"},
        {3.0, "3s", "300%"},
        {1.15, "1s", "115%"},
        {7.6, "7s", "760%"},
        {nan, "0s", "0%"},
        {inf, "9007199254740992s", "9007199254740992%"},
        {-inf, "-9007199254740992s", "-9007199254740992%"},
        {1e300, "9007199254740992s", "9007199254740992%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuickAccessSettingsView::secondsLabel(c.value), c.seconds) << c.value;
        EXPECT_EQ(QuickAccessSettingsView::percentLabel(c.value), c.percent) << c.value;
    }
    EXPECT_EQ(QuickAccessSettingsView::autoCloseDescription(true, nan), "Closes after 0 seconds");
    EXPECT_EQ(QuickAccessSettingsView::autoCloseDescription(false, 10), "Keep overlay open until dismissed");
    // A not-a-number (set by the file) puts the slider at its start rather than nowhere.
    open();
    // Set on the manager while the pane is open, so this also checks that the pane follows the
    // change. The slider falls back to its minimum of 50, but the label still reads 0% for the
    // same value.
    f->manager->setSwipeSensitivity(nan);
    EXPECT_EQ(pane->sensitivitySlider()->value(), 50);
    EXPECT_EQ(pane->sensitivityLabel()->text(), "0%");
}

// Rows under a switch come and go with it; the values under them stay as stored.
TEST_F(PaneTest, DependentRowsFollowTheirSwitches) {
    reload(
        {{"floatingScreenshot.autoDismissDelay", 12.0}, {"floatingScreenshot.pauseCountdownOnHover", false}});
    EXPECT_TRUE(shown(pane->countdownRow()));
    EXPECT_TRUE(shown(pane->pauseRow()));
    // click() acts as a user's press and emits the button's signals, which the pane needs in order
    // to write the setting and hide the rows.
    pane->autoCloseToggle()->click();
    EXPECT_FALSE(f->manager->autoDismissEnabled());
    EXPECT_FALSE(shown(pane->countdownRow()));
    EXPECT_FALSE(shown(pane->pauseRow()));
    EXPECT_EQ(pane->autoCloseRow()->descriptionLabel()->text(), "Keep overlay open until dismissed");
    pane->autoCloseToggle()->click();
    EXPECT_TRUE(shown(pane->countdownRow()));
    // The delay was never rewritten while its row was hidden, so the stored 12 seconds return, and
    // so does the switched-off pause setting.
    EXPECT_EQ(pane->delayLabel()->text(), "12s");
    EXPECT_FALSE(pane->pauseToggle()->isChecked());

    // Both values are set before the switch goes off, so that a pane which reset them on hiding
    // would be caught; natural differs from the inverted mode that a fresh pane shows.
    f->manager->setSwipeSensitivity(2.0);
    f->swipeMode->setMode(QuickAccessTrackpadSwipeMode::natural);
    pane->swipeToggle()->click();
    EXPECT_FALSE(shown(pane->sensitivityRow()));
    EXPECT_FALSE(shown(pane->trackpadSection()));
    EXPECT_DOUBLE_EQ(f->manager->swipeSensitivity(), 2.0);
    EXPECT_EQ(f->swipeMode->mode(), QuickAccessTrackpadSwipeMode::natural);
    pane->swipeToggle()->click();
    EXPECT_TRUE(shown(pane->trackpadSection()));
    EXPECT_EQ(pane->trackpadPicker()->currentText(), "Natural (follow finger)");
    EXPECT_EQ(pane->sensitivityLabel()->text(), "200%");

    // Floating Overlay hides nothing.
    pane->floatingToggle()->click();
    EXPECT_TRUE(shown(pane->countdownRow()));
    EXPECT_TRUE(shown(pane->sensitivityRow()));
}

// Every switch and picker reaches the manager, or its own key; nothing else is written.
TEST_F(PaneTest, ControlsWriteTheirSettings) {
    open();
    EXPECT_EQ(pane->trackpadPicker()->currentText(), "Inverted (follow scroll)");
    EXPECT_FALSE(pane->soundsToggle()->isChecked());
    // Showing the switch as off must not store anything: the key stays absent until the first
    // click.
    EXPECT_FALSE(f->defaults.object("quickAccess.playSounds").isValid());
    pane->soundsToggle()->click();
    EXPECT_TRUE(f->defaults.boolValue("quickAccess.playSounds"));
    pane->hideOpenedToggle()->click();
    EXPECT_FALSE(f->manager->hideCardWhenWindowOpen());
    pane->dragDropToggle()->click();
    EXPECT_FALSE(f->manager->dragDropEnabled());
    pane->pauseToggle()->click();
    EXPECT_FALSE(f->manager->pauseCountdownOnHover());
    pane->animationPicker()->setCurrentIndex(1);
    EXPECT_EQ(f->manager->animationStyle(), QuickAccessAnimationStyle::scale);
    EXPECT_EQ(f->defaults.string("quickAccess.animationStyle"), "scale");
    pane->trackpadPicker()->setCurrentIndex(0);
    EXPECT_EQ(f->defaults.string("quickAccess.trackpad.swipe.mode"), "natural");
    pane->floatingToggle()->click();
    EXPECT_FALSE(f->manager->isEnabled());

    // A change made elsewhere (an imported file) shows at once.
    f->manager->setAnimationStyle(QuickAccessAnimationStyle::slide);
    f->manager->setOverlayScale(1.25);
    // Index 0 is slide and index 1 is scale, so the picker has moved back from the choice made
    // above, without a reload.
    EXPECT_EQ(pane->animationPicker()->currentIndex(), 0);
    EXPECT_EQ(pane->sizeSlider()->value(), 125);
}

// At the settings window's default size the pane's content fits beside the sidebar and the
// vertical scroll bar: no switch of it hides past the right edge.
TEST_F(PaneTest, FitsTheDefaultWindowWidth) {
    open();
    auto* form = pane->findChild<QScrollArea*>();
    ASSERT_TRUE(form);
    // What remains of an 800 pixel window after the 220 pixel sidebar and the scroll bar: with a
    // bar of 14 pixels, 566.
    const int available = 800 - 220 - form->verticalScrollBar()->sizeHint().width();
    // Used only in the failure message. It lists the children whose minimum width is within 60
    // pixels of the limit or beyond it, because a row adds margins and neighbours to a child that
    // would fit by itself.
    QStringList widest;
    for (QWidget* child : form->widget()->findChildren<QWidget*>())
        if (child->minimumSizeHint().width() > available - 60)
            widest << QStringLiteral("%1 %2 \"%3\"")
                          .arg(QString::fromLatin1(child->metaObject()->className()))
                          .arg(child->minimumSizeHint().width())
                          .arg(child->accessibleName());
    EXPECT_LE(form->widget()->minimumSizeHint().width(), available) << widest.join(u'\n').toStdString();
}
