/*
 * Tests the preview card on which actions are dropped, from the rules of a drop down to the
 * painted pixels. A drop goes through two steps: the position is turned into a target, which is a
 * slot, a swipe target, the removal area or nothing, and then payload and target together decide
 * what changes in the action and swipe stores. The first tests check these steps apart and then
 * joined through drag events. The later ones cover labels, screen reader elements and rendering,
 * with the rendering tests run once for the light scheme and once for the dark.
 */
#include "QuickAccessPreviewFixture.h"

#include "Features/Preferences/QuickAccess/QuickAccessActionDragPayload.h"
#include "Features/Preferences/QuickAccess/QuickAccessPreviewGeometry.h"
#include "Features/Preferences/QuickAccess/QuickAccessPreviewSlotViews.h"
#include "Features/Preferences/QuickAccess/QuickAccessSettingsPreviewCard.h"
#include "Features/Preferences/QuickAccess/QuickAccessSettingsPreviewThumbnail.h"
#include "Features/QuickAccess/QuickAccessFixture.h"
#include "support/EnglishTexts.h"
#include "support/ViewRendering.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <numbers>

ZR_TESTS_IN_ENGLISH();

// A slot takes the action away from wherever it was; a swipe target takes a copy; the empty area
// takes away what came from a slot or a target and ignores what came from the list.
TEST_F(PreviewTest, DropRules) {
    // Each row gives the complete state after one drop, starting from the defaults. A slot missing
    // from the map must be empty: when copy goes from centerTop to bottomTrailing, centerTop is
    // gone from the map and uploadToCloud, which was at bottomTrailing, is on no slot at all.
    const struct {
        const char* name;
        Payload payload;
        Target target;
        QMap<S, A> assignments;
        // An empty value means that the direction has no action, as after dragging its action to
        // the empty area.
        std::optional<A> left, right;
    } cases[] = {
        {"list onto a taken slot",
         {A::pinToScreen, Payload::ActionList{}},
         slot(S::topTrailing),
         {{S::centerTop, A::copy},
          {S::centerBottom, A::saveOrOpen},
          {S::topTrailing, A::pinToScreen},
          {S::topLeading, A::delete_},
          {S::bottomLeading, A::edit},
          {S::bottomTrailing, A::uploadToCloud}},
         A::dismiss,
         A::dismiss},
        {"slot onto another slot",
         {A::copy, S::centerTop},
         slot(S::bottomTrailing),
         {{S::centerBottom, A::saveOrOpen},
          {S::topTrailing, A::dismiss},
          {S::topLeading, A::delete_},
          {S::bottomLeading, A::edit},
          {S::bottomTrailing, A::copy}},
         A::dismiss,
         A::dismiss},
        {"slot onto itself",
         {A::copy, S::centerTop},
         slot(S::centerTop),
         QuickAccessActionSlots::defaultAssignments(),
         A::dismiss,
         A::dismiss},
        {"slot onto a swipe target",
         {A::edit, S::bottomLeading},
         swipe(D::left),
         QuickAccessActionSlots::defaultAssignments(),
         A::edit,
         A::dismiss},
        {"swipe target onto a slot",
         {A::dismiss, D::right},
         slot(S::centerTop),
         {{S::centerTop, A::dismiss},
          {S::centerBottom, A::saveOrOpen},
          {S::topLeading, A::delete_},
          {S::bottomLeading, A::edit},
          {S::bottomTrailing, A::uploadToCloud}},
         A::dismiss,
         A::dismiss},
        {"slot onto the empty area",
         {A::delete_, S::topLeading},
         {Kind::removal},
         {{S::centerTop, A::copy},
          {S::centerBottom, A::saveOrOpen},
          {S::topTrailing, A::dismiss},
          {S::bottomLeading, A::edit},
          {S::bottomTrailing, A::uploadToCloud}},
         A::dismiss,
         A::dismiss},
        {"swipe target onto the empty area",
         {A::dismiss, D::left},
         {Kind::removal},
         QuickAccessActionSlots::defaultAssignments(),
         std::nullopt,
         A::dismiss},
        {"list onto the empty area",
         {A::copy, Payload::ActionList{}},
         {Kind::removal},
         QuickAccessActionSlots::defaultAssignments(),
         A::dismiss,
         A::dismiss},
    };
    for (const auto& c : cases) {
        // Both stores are put back for each row, so the rows do not depend on their order.
        actions.resetToDefaults();
        swipes.resetToDefaults();
        drop(c.payload, c.target);
        // The whole map is compared, so a slot that was filled or emptied by mistake fails too.
        EXPECT_EQ(actions.slotAssignments(), c.assignments) << c.name;
        EXPECT_EQ(swipes.action(D::left), c.left) << c.name;
        EXPECT_EQ(swipes.action(D::right), c.right) << c.name;
    }
    // From one target to the other: both directions hold the action.
    actions.resetToDefaults();
    swipes.setAction(D::left, A::pinToScreen);
    // Unlike a drag from a slot to a slot, the source is not cleared: a swipe target that receives
    // an action leaves the giving direction alone.
    drop({A::pinToScreen, D::left}, swipe(D::right));
    EXPECT_EQ(swipes.action(D::left), A::pinToScreen);
    EXPECT_EQ(swipes.action(D::right), A::pinToScreen);
}

// Where a drag lands: slots (a corner slot with its padding), targets, the empty area around the
// card; the card between its slots and everything outside the frame take nothing.
TEST_F(PreviewTest, DropTargetsByPlace) {
    QuickAccessSettingsPreviewCard preview(1, actions, swipes);
    // The widget is not shown and has no layout to size it, so it takes its own hint before
    // positions are asked for.
    preview.resize(preview.sizeHint());
    // Points are counted from the frame's corner, because the frame need not start at the widget's
    // origin.
    const QPointF o = preview.frameRect().topLeft();
    EXPECT_EQ(preview.frameRect().size(), QSizeF(428, 208));
    EXPECT_EQ(preview.dropTargetAt(preview.slotRect(S::topTrailing).center()), slot(S::topTrailing));
    // 4 points left of the slot's own rectangle still hit it, thanks to the padding.
    EXPECT_EQ(preview.dropTargetAt(preview.slotRect(S::topTrailing).topLeft() - QPointF(4, 0)),
              slot(S::topTrailing));
    EXPECT_EQ(preview.dropTargetAt(preview.slotRect(S::centerBottom).center()), slot(S::centerBottom));
    EXPECT_EQ(preview.dropTargetAt(o + QPointF(214 - 166, 104)), swipe(D::left));
    // 20 points below the centre is still inside, as the target is 54 high and reaches 27 each
    // way.
    EXPECT_EQ(preview.dropTargetAt(o + QPointF(214 + 166, 104 + 20)), swipe(D::right));
    // x is 154, inside the card, which spans 124 to 304, but on none of its slots. The empty
    // Target means that a drop here is refused, unlike one on the removal area.
    EXPECT_EQ(preview.dropTargetAt(o + QPointF(214 - 60, 104)), Target{});
    EXPECT_EQ(preview.dropTargetAt(o + QPointF(10, 10)), Target{Kind::removal});
    EXPECT_EQ(preview.dropTargetAt(o + QPointF(214, 20)), Target{Kind::removal}); // over a neighbour
    EXPECT_EQ(preview.dropTargetAt(o + QPointF(-10, 10)), Target{});
}

// Foreign and malformed drags, reorders and everything while the list reorders are refused and
// reach no store.
TEST_F(PreviewTest, RefusedDragsReachNoStore) {
    QuickAccessSettingsPreviewCard preview(1, actions, swipes);
    preview.resize(preview.sizeHint());
    // The spies watch both stores, so even a change that was later undone would be counted.
    QSignalSpy slotChanges(&actions, &QuickAccessActionConfigurationStore::slotAssignmentsChanged);
    QSignalSpy swipeChanges(&swipes, &QuickAccessSwipeActionStore::actionsChanged);
    // Two places are tried because they lead to different changes: on the slot an accepted drag
    // would assign an action, on the empty area it would remove one.
    const QPointF onSlot = preview.slotRect(S::topTrailing).center();
    const QPointF onEmpty = preview.frameRect().topLeft() + QPointF(10, 10);

    QMimeData plain;
    // The text is a valid payload, but it is stored as plain text and not under the action format.
    plain.setText(Payload{A::copy, Payload::ActionList{}}.encoded());
    std::unique_ptr<QMimeData> reorder(Payload::reorderItem(A::copy));
    // QMimeData cannot be copied, so the list holds shared pointers, which also free the objects
    // at the end.
    QList<std::shared_ptr<QMimeData>> foreign;
    for (const char* text :
         {"Copy", "com.zurivedizoduvu.quick-access-action|list|Copy",
          "com.zurivedizoduvu.quick-access-action|swipe|up|copy",
          "com.zurivedizoduvu.quick-access-action|preview|center|copy", "my.app|list|copy"}) {
        auto data = std::make_shared<QMimeData>();
        data->setData(Payload::actionIdentifier, text);
        foreign << data;
    }
    for (QPointF at : {onSlot, onEmpty}) {
        EXPECT_FALSE(dropOn(preview, at, plain));
        EXPECT_FALSE(dropOn(preview, at, *reorder));
        for (const auto& data : foreign)
            EXPECT_FALSE(dropOn(preview, at, *data)) << data->data(Payload::actionIdentifier).toStdString();
    }
    std::unique_ptr<QMimeData> valid(Payload::itemProvider(A::pinToScreen, S::centerTop));
    // The drag that is refused here is accepted further down at the same point, so the refusal
    // comes from the reordering flag and not from the data.
    preview.setReordering(true);
    EXPECT_FALSE(dropOn(preview, onSlot, *valid));
    // Checked before the accepted drop below, which does change the action store.
    EXPECT_EQ(slotChanges.count(), 0);
    EXPECT_EQ(swipeChanges.count(), 0);

    preview.setReordering(false);
    EXPECT_TRUE(dropOn(preview, onSlot, *valid));
    EXPECT_EQ(actions.action(S::topTrailing), A::pinToScreen);
    EXPECT_FALSE(actions.assignedSlot(A::dismiss)) << "the slot's action before is on no slot";
    // The slot marked as the drop target during the drag is unmarked again after the drop.
    EXPECT_FALSE(preview.dropTargetSlot());
}

TEST_F(PreviewTest, HoverLabelsAndTooltips) {
    QuickAccessSettingsPreviewCard preview(1, actions, swipes);
    // One slot and one direction are emptied first, so that the hover texts for an empty place can
    // be read beside those for a filled one.
    actions.clearSlot(S::topLeading);
    swipes.setAction(D::right, std::nullopt);
    preview.setHover(slot(S::topLeading));
    EXPECT_FALSE(preview.showsSlotLabel()) << "an empty slot has no label";
    // An empty slot's tooltip is its title alone; a filled one puts the action's name before it.
    EXPECT_EQ(preview.toolTip(), "Top left");
    preview.setHover(slot(S::centerTop));
    EXPECT_TRUE(preview.showsSlotLabel());
    EXPECT_EQ(preview.toolTip(), "Copy - Center top");
    preview.setHover(swipe(D::left));
    EXPECT_TRUE(preview.showsSwipeLabel());
    EXPECT_EQ(preview.toolTip(), "Swipe Left: Dismiss");
    preview.setHover(swipe(D::right));
    EXPECT_EQ(preview.toolTip(), "Swipe Right: None");
    // An empty target stands for the pointer being over nothing and clears both the slot and the
    // swipe hover.
    preview.setHover({});
    EXPECT_FALSE(preview.showsSwipeLabel());
    EXPECT_FALSE(preview.hoveredSlot());
}

// Titles too long for their target take two lines, whole; one that cannot keeps its ends, so the
// two directions still read apart.
TEST(PreviewSwipeTitles, LongTitlesStayWholeAndToldApart) {
    using namespace QuickAccessPreviewGeometry;
    // The width at scale 1 for the left target is used for the right title as well, so both are
    // laid out under the same limit.
    const double width = swipeLabelTextRect(1, D::left).width();
    // The result is a pair: the text, with a line break where it was split, and the font it has to
    // be drawn in.
    const auto left =
        QuickAccessPreviewSlotViews::swipeZoneTitle(QStringLiteral("Balayer vers la gauche"), width);
    const auto right =
        QuickAccessPreviewSlotViews::swipeZoneTitle(QStringLiteral("Balayer vers la droite"), width);
    EXPECT_NE(left.first, right.first);
    // The lines are measured in the returned font, since the width in another font would say
    // nothing about whether they fit.
    for (const QString& line : left.first.split(u'\n'))
        EXPECT_LE(QFontMetricsF(left.second).horizontalAdvance(line), width) << line.toStdString();
    // Turning the break back into a space must give the original, which shows that no letter was
    // lost and that the split fell between words.
    EXPECT_EQ(QString(left.first).replace(u'\n', u' '), "Balayer vers la gauche") << left.first.toStdString();
    const auto german =
        QuickAccessPreviewSlotViews::swipeZoneTitle(QStringLiteral("Nach links wischen"), width);
    EXPECT_EQ(QString(german.first).replace(u'\n', u' '), "Nach links wischen") << german.first.toStdString();
    // One word longer than the target is shortened in the middle.
    const auto word =
        QuickAccessPreviewSlotViews::swipeZoneTitle(QStringLiteral("Linksherüberwischbewegung"), width);
    // 0x2026 is the ellipsis character, which marks the part left out.
    EXPECT_TRUE(word.first.contains(QChar(0x2026))) << word.first.toStdString();
    // A title that already fits stays on one line, unchanged.
    EXPECT_EQ(QuickAccessPreviewSlotViews::swipeZoneTitle(QStringLiteral("Swipe Left"), width).first,
              "Swipe Left");
}

// Slots and targets are elements of their own for screen readers, named by their titles.
TEST_F(PreviewTest, SlotsAndTargetsAreAccessibleElements) {
    QuickAccessSettingsPreviewCard preview(1, actions, swipes);
    preview.resize(preview.sizeHint());
    preview.show();
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&preview);
    ASSERT_TRUE(card);
    // Six slots followed by two swipe targets; the checks by index below rely on this order.
    ASSERT_EQ(card->childCount(), 8);
    QStringList names;
    for (int i = 0; i < card->childCount(); ++i) {
        names << card->child(i)->text(QAccessible::Name);
        // A screen reader walks the tree in both directions, so index and parent must agree with
        // child().
        EXPECT_EQ(card->indexOfChild(card->child(i)), i);
        EXPECT_EQ(card->child(i)->parent(), card);
    }
    EXPECT_EQ(names, (QStringList{"Center top", "Center bottom", "Top right", "Top left", "Bottom left",
                                  "Bottom right", "Swipe Left, Dismiss", "Swipe Right, Dismiss"}));
    // Child 2 is the top right slot. Accessible rectangles are in screen coordinates, so the
    // widget's point is mapped to the screen before the comparison.
    EXPECT_TRUE(card->child(2)->rect().contains(
        preview.mapToGlobal(preview.slotRect(S::topTrailing).center().toPoint())));
    EXPECT_EQ(card->child(2)->rect().size(), QSize(24, 24));
    EXPECT_EQ(card->child(0)->text(QAccessible::Description), "Copy - Center top");
}

namespace {

// The Boolean parameter picks the scheme: true is dark, false is light.
class PreviewRendering : public PreviewTest, public ::testing::WithParamInterface<bool> {
protected:
    // The wallpapers are set through the thumbnail and not through the card under test, so they
    // would stay in force for later tests. TearDown also runs after a failed assertion has ended
    // the test body.
    void TearDown() override { QuickAccessSettingsPreviewThumbnail::restoreShippedWallpapers(); }
    // The palette decides the scheme and is set before the picture is taken. Tests may call this
    // repeatedly on the same card to compare its states.
    QImage render(QuickAccessSettingsPreviewCard& preview) {
        preview.setPalette(GetParam() ? ViewRendering::darkTestPalette() : ViewRendering::lightTestPalette());
        preview.resize(preview.sizeHint());
        return ViewRendering::grab(preview);
    }
    const char* scheme() const { return GetParam() ? "dark" : "light"; }
};

// The usual weights for red, green and blue, applied to the colour values as stored, without
// undoing their gamma. White gives 1 and black 0, and the thresholds in this test are meant for
// this scale only.
double luminance(const QColor& c) {
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

} // namespace

// An empty corner slot is a dashed ring; an action switched off is drawn at 45 %.
TEST_P(PreviewRendering, EmptySlotIsDashedAndDisabledActionIsFaded) {
    // With no wallpaper on either side the card is painted with the gradient, so the pixel checks
    // do not depend on image files.
    QuickAccessSettingsPreviewThumbnail::setWallpapersForTesting(std::nullopt, std::nullopt);
    QuickAccessSettingsPreviewCard preview(1, actions, swipes);
    // Taken before the stores change, so the same pixel can be compared with the action on and
    // off.
    const QImage before = render(preview);
    // A point 8 below the centre of the slot that holds edit by default; the slot is 24 high, so
    // the point is off the middle but still inside.
    const QPointF disc = preview.slotRect(S::bottomLeading).center() + QPointF(0, 8);
    actions.clearSlot(S::topTrailing);
    actions.setEnabled(A::edit, false);
    const QImage after = render(preview);
    ViewRendering::saveArtifact(after, QStringLiteral("quick-access-preview-%1").arg(scheme()));

    // Around the empty slot's 20-point ring: light dashes with gaps between them.
    const QPointF c = preview.slotRect(S::topTrailing).center();
    int light = 0, dark = 0;
    // 72 steps of 5 degrees make one full turn. The radius of 9.5 lies just within the ring's
    // outer edge at 10, so the samples fall on its line.
    for (int step = 0; step < 72; ++step) {
        const double a = step * std::numbers::pi / 36;
        const QColor px = after.pixelColor((c + QPointF(9.5 * std::cos(a), 9.5 * std::sin(a))).toPoint());
        (luminance(px) > 0.45 ? light : dark) += 1;
    }
    // Both counts are needed: a solid ring would leave few dark samples, and a missing one few
    // light samples. The limit of 6 out of 72 leaves room for blurred edges.
    EXPECT_GT(light, 6) << scheme();
    EXPECT_GT(dark, 6) << scheme();

    // The disc behind a switched-off action lets 1 - 0.62 × 0.45 of the card through, not 0.38.
    const QColor enabled = before.pixelColor(disc.toPoint());
    const QColor faded = after.pixelColor(disc.toPoint());
    // The full disc lets 0.38 of the card through, so dividing by 0.38 gives the bare card, and at
    // 45 % the disc lets 1 - 0.279 = 0.721 through. For instance, an enabled luminance of 0.19
    // means a card of 0.5 and a faded value of about 0.36.
    const double expected = luminance(enabled) / 0.38 * (1 - 0.62 * 0.45);
    EXPECT_NEAR(luminance(faded), expected, 0.03) << scheme();
}

// Without either wallpaper the scheme's three-colour gradient shows; with only the other scheme's
// wallpaper, that one.
TEST_P(PreviewRendering, ThumbnailFallsBackToTheOtherWallpaperThenTheGradient) {
    namespace T = QuickAccessSettingsPreviewThumbnail;
    T::setWallpapersForTesting(std::nullopt, std::nullopt);
    const QImage gradient = T::image(QSize(180, 112), GetParam());
    ViewRendering::saveArtifact(gradient, QStringLiteral("quick-access-thumbnail-gradient-%1").arg(scheme()));
    const QColor first =
        GetParam() ? QColor::fromRgbF(0.02f, 0.03f, 0.24f) : QColor::fromRgbF(0.68f, 0.84f, 0.98f);
    // Lays black of the given strength over a colour by scaling each channel: at 0.04 a red of
    // 0.68 becomes about 0.653.
    auto shaded = [](QColor c, double black) {
        return QColor::fromRgbF(float(c.redF() * (1 - black)), float(c.greenF() * (1 - black)),
                                float(c.blueF() * (1 - black)));
    };
    // The corner shows the gradient's first colour under a light shade of 4 %; the tolerance
    // covers rounding and the small step into the gradient.
    EXPECT_TRUE(ViewRendering::near(gradient.pixelColor(0, 0), shaded(first, 0.04), 8))
        << gradient.pixelColor(0, 0).name().toStdString();
    // The centre must differ from the corner, or a flat fill in the first colour would pass as
    // well.
    EXPECT_FALSE(ViewRendering::near(gradient.pixelColor(90, 56), gradient.pixelColor(0, 0), 8));

    QImage magenta(60, 40, QImage::Format_RGB32);
    magenta.fill(Qt::magenta);
    // The first argument is the light wallpaper and the second the dark one. The picture goes to
    // the scheme that is not being drawn, so magenta can appear only through the fallback.
    T::setWallpapersForTesting(GetParam() ? std::optional(magenta) : std::nullopt,
                               GetParam() ? std::nullopt : std::optional(magenta));
    const QImage other = T::image(QSize(180, 112), GetParam());
    // The expected colour is darker than pure magenta, 230 instead of 255, because the thumbnail
    // is shaded over a wallpaper too.
    EXPECT_TRUE(ViewRendering::near(other.pixelColor(90, 56), QColor(230, 0, 230), 20))
        << other.pixelColor(90, 56).name().toStdString();
}

// Runs each rendering test twice and ends its name in Light or Dark, so a failure tells the
// scheme.
INSTANTIATE_TEST_SUITE_P(Schemes, PreviewRendering, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Dark" : "Light"; });
