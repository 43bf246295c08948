// The background panel and the left column over a real document and the real wallpaper service.
#include "Features/VideoEditor/Components/Export/VideoExportDimensionsView.h"
#include "Features/VideoEditor/Components/Export/VideoExportSettingsPanel.h"
#include "Features/VideoEditor/Components/Inspector/VideoBackgroundSidebarView.h"
#include "Features/VideoEditor/Components/Inspector/VideoEditorLeftSidebar.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Components/EditorKit/AddWallpaperButton.h"
#include "Shared/Components/EditorKit/AspectRatioOptionButton.h"
#include "Shared/Components/EditorKit/ColorSwatches.h"
#include "Shared/Components/EditorKit/CompactColorSwatchGrid.h"
#include "Shared/Components/EditorKit/CompactSliderRow.h"
#include "Shared/Components/EditorKit/CustomWallpaperButton.h"
#include "Shared/Components/EditorKit/GradientPresetButton.h"
#include "Shared/Components/EditorKit/SidebarPillButton.h"
#include "Shared/Services/ColorPaletteStore.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/ScriptedSidebarDialogs.h"
#include "support/SliderKeyTable.h"
#include "support/ViewRendering.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using P = ExportDimensionPreset;

// Holds one document with one background panel on it. Members are built in the order they stand,
// and the view's initialiser calls makeView, which uses the state and the three services, so the
// view must stay last. Being last, it is also destroyed before the things it refers to.
class BackgroundPanelTest : public ::testing::Test {
protected:
    Opened opened;
    ColorPaletteStore palette{opened.defaults};
    // Empty folder lists keep built-in wallpapers out, so the tiles a test counts are the ones it
    // added itself.
    SystemWallpaperManager wallpapers{opened.defaults, {}, {}};
    ScriptedSidebarDialogs dialogs;
    std::unique_ptr<VideoEditorState> state = opened.open(opened.movie);
    std::unique_ptr<VideoBackgroundSidebarView> view = makeView();

    // Can be called again to open a second panel on the same document, which shows how a panel
    // starts on settings that are already there.
    std::unique_ptr<VideoBackgroundSidebarView> makeView() {
        return std::make_unique<VideoBackgroundSidebarView>(
            *state, VideoBackgroundSidebarView::Services{wallpapers, palette, dialogs});
    }
    // Writes a plain one-colour picture into the fixture's home folder and returns its file URL.
    // The name's ending decides the image format.
    QUrl picture(const QString& name, QSize size = {64, 48}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = opened.home.filePath(name);
        image.save(path);
        return QUrl::fromLocalFile(path);
    }
    // Puts the chosen label in brackets, so a single list comparison covers the labels, their
    // order and which one is marked.
    QStringList ratioLabels() const {
        QStringList out;
        for (AspectRatioOptionButton* b : view->ratioButtons())
            out << (b->isSelected() ? QStringLiteral("[%1]").arg(b->text()) : b->text());
        return out;
    }
    // The document's undo steps, counted by undoing them all, then put back.
    int undoSteps() {
        // The document really walks back to its first state and forward again. With three steps it
        // undoes three times, redoes three times and returns 3, leaving the document where it was.
        int n = 0;
        while (state->canUndo()) {
            state->undo();
            ++n;
        }
        for (int i = 0; i < n; ++i)
            state->redo();
        return n;
    }
    QAbstractButton* orientationButton(AspectRatioOrientation o) const {
        // In the order of the orientations, each heard as its own.
        const auto& all = EnumCases<AspectRatioOrientation>::all;
        // A button's place in the view is taken from the orientation's place in the list of cases.
        // The description check below catches a view that lays its buttons out in another order.
        const auto at = std::find(all.begin(), all.end(), o);
        QAbstractButton* b = view->orientationButtons().value(at - all.begin());
        EXPECT_EQ(b->accessibleDescription(), o == AspectRatioOrientation::horizontal
                                                  ? QStringLiteral("Horizontal")
                                                  : QStringLiteral("Vertical"));
        return b;
    }
};

TEST_F(BackgroundPanelTest, ABackgroundChoiceRaisesThePaddingOnceAndNoneResetsIt) {
    // The none button shows its mark as an accent-coloured border; once another background is
    // chosen the border turns fully transparent.
    EXPECT_EQ(view->noneButton()->look().border, PlatformColors::accent()) << "none marked on a new document";
    view->gradientButtons().first()->click();
    EXPECT_EQ(state->backgroundStyle(),
              BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::pinkOrange}));
    // The padding was 0, so choosing a background raised it to 24. Without any padding the new
    // background would have no room to show around the video.
    EXPECT_EQ(state->backgroundPadding(), 24.0);
    EXPECT_TRUE(view->gradientButtons().first()->isSelected());
    EXPECT_EQ(view->noneButton()->look().border.alpha(), 0);
    state->undo();
    EXPECT_TRUE(state->backgroundStyle().isNone()) << "style and padding are one step";
    EXPECT_EQ(state->backgroundPadding(), 0.0);
    state->redo();

    // A padding above 0 stays; a colour from the grid writes a solid style.
    state->setBackgroundPadding(10);
    // The padding is 10 here, already above 0, so this choice must change the style and leave the
    // padding alone.
    view->colorGrid()->swatches()[4]->click();
    ASSERT_TRUE(state->backgroundStyle().as<BackgroundStyle::SolidColor>());
    EXPECT_EQ(state->backgroundPadding(), 10.0);
    EXPECT_TRUE(view->colorGrid()->swatches()[4]->isSelected());

    state->setBackgroundShadowIntensity(0.5);
    state->setBackgroundCornerRadius(12);
    // None clears the style and the padding. The shadow and corner values set just above are the
    // user's own and must outlast it.
    view->noneButton()->click();
    EXPECT_TRUE(state->backgroundStyle().isNone());
    EXPECT_EQ(state->backgroundPadding(), 0.0);
    EXPECT_EQ(state->backgroundShadowIntensity(), 0.5);
    EXPECT_EQ(state->backgroundCornerRadius(), 12.0);
}

// Follows one row through a drag, typed values and undo. The background's change signal is
// counted, as that shows whether style and padding were written together.
TEST_F(BackgroundPanelTest, PaddingOnNoBackgroundTurnsItWhiteInOneUndoStep) {
    CompactSliderRow* row = view->paddingRow();
    QSignalSpy writes(state.get(), &VideoEditorState::backgroundChanged);
    row->beginDrag();
    for (double v : {5.0, 20.0, 40.0})
        row->dragTo(v);
    EXPECT_EQ(writes.count(), 0) << "nothing written during the drag";
    // Releasing the slider writes the last dragged value, 40. As there was no background, white
    // comes with it in the same change, so one signal is heard and not two.
    row->endDrag();
    EXPECT_EQ(writes.count(), 1);
    EXPECT_EQ(state->backgroundPadding(), 40.0);
    EXPECT_EQ(state->backgroundStyle(), BackgroundStyle(BackgroundStyle::SolidColor{QColor(Qt::white)}));
    row->field()->setText(QStringLiteral("0"));
    // Takes the typed text as the row would at the end of an edit, without a key press or a focus
    // change.
    row->applyTextValue();
    EXPECT_EQ(state->backgroundPadding(), 0.0);
    EXPECT_FALSE(state->backgroundStyle().isNone()) << "back to 0 keeps the white";
    // Two undos for two steps: the first takes back the typed 0 and returns to 40 on white, the
    // second takes back the drag and the white with it.
    state->undo();
    state->undo();
    EXPECT_TRUE(state->backgroundStyle().isNone()) << "the white came with the padding's step";
    EXPECT_EQ(state->backgroundPadding(), 0.0);

    view->gradientButtons()[2]->click();
    row->field()->setText(QStringLiteral("80"));
    // White is put in just where there is no background. Here a gradient is chosen, so typing 80
    // must leave it in place.
    row->applyTextValue();
    EXPECT_EQ(state->backgroundStyle(),
              BackgroundStyle(BackgroundStyle::Gradient{GradientPreset::greenBlue}));
    // The shadow's fraction is shown and typed as a number of percent, with or without its sign.
    for (const char* typed : {"70", "70%"}) {
        view->shadowRow()->field()->setText(QString::fromLatin1(typed));
        view->shadowRow()->applyTextValue();
        EXPECT_DOUBLE_EQ(state->backgroundShadowIntensity(), 0.7) << typed;
        EXPECT_EQ(view->shadowRow()->field()->text(), QStringLiteral("70")) << typed;
    }
    // This value comes from the document and not from the field, so it checks the other direction:
    // 0.3 has to be turned into percent before it is rounded to a whole number.
    state->setBackgroundShadowIntensity(0.3);
    EXPECT_EQ(view->shadowRow()->field()->text(), QStringLiteral("30")) << "not 0 below a half";
    EXPECT_EQ(view->shadowRow()->slider()->accessibleDescription(), QStringLiteral("30%"));
}

// A key on a slider moves its value by one of its own units (a pixel, 1 % of the shadow) from the
// whole unit it shows, Page Up and Down by ten, each press one undo step; at the bound nothing.
TEST_F(BackgroundPanelTest, SliderKeysStepByTheValuesUnitAndOnlyAnEditIsAStep) {
    const auto steps = [&] { return undoSteps(); };
    // start and maximum are in the stored unit, typed is what the user would enter. They differ
    // for the shadow, where typing 50 stores 0.5 and one key step is 0.01.
    const struct {
        const char* name;
        CompactSliderRow* row;
        double start, unit, maximum;
        std::function<double()> stored;
        const char* typed;
    } rows[] = {
        {"padding", view->paddingRow(), 40.3, 1, 300, [&] { return state->backgroundPadding(); }, "40.3"},
        {"shadow", view->shadowRow(), 0.5, 0.01, 1, [&] { return state->backgroundShadowIntensity(); }, "50"},
        {"corners", view->cornersRow(), 12, 1, 60, [&] { return state->backgroundCornerRadius(); }, "12"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        r.row->field()->setText(QString::fromLatin1(r.typed));
        r.row->applyTextValue();
        // The first step starts from the whole unit on show and not from the stored fraction. A
        // padding of 40.3 shows as 40, so Right gives 41 and not 41.3.
        const double start = std::round(r.start / r.unit) * r.unit;
        const int before = steps();
        QTest::keyClick(r.row->slider(), Qt::Key_Right);
        EXPECT_NEAR(r.stored(), start + r.unit, 1e-3);
        EXPECT_EQ(steps(), before + 1);
        QTest::keyClick(r.row->slider(), Qt::Key_Left);
        QTest::keyClick(r.row->slider(), Qt::Key_Left);
        // Two presses to the left after one to the right end one unit below the start: 40, 41, 40,
        // 39.
        EXPECT_NEAR(r.stored(), start - r.unit, 1e-3);
        QTest::keyClick(r.row->slider(), Qt::Key_PageUp);
        // Page Up adds ten to start - 1, hence start + 9; for the padding 39 becomes 49. That is
        // the fourth press, so four undo steps have been added.
        EXPECT_NEAR(r.stored(), start + 9 * r.unit, 1e-3);
        EXPECT_EQ(steps(), before + 4);
        // The text is compared for the pixel rows alone. The shadow stores 0.59 at this point but
        // shows it in percent.
        if (r.unit == 1) {
            EXPECT_EQ(r.row->field()->text(), QString::number(int(start + 9)));
        }
        QTest::keyClick(r.row->slider(), Qt::Key_End);
        EXPECT_DOUBLE_EQ(r.stored(), r.maximum);
        // Counted after End, which may itself be a step, so the comparison below covers just the
        // two presses at the maximum.
        const int atBound = steps();
        QTest::keyClick(r.row->slider(), Qt::Key_Right);
        QTest::keyClick(r.row->slider(), Qt::Key_PageUp);
        EXPECT_DOUBLE_EQ(r.stored(), r.maximum);
        EXPECT_EQ(steps(), atBound) << "a press at the bound is no step";
    }
}

// Every arrow key, with Shift or on the keypad too, moves a slider one unit its field shows (a
// pixel, 1 % of the shadow), Page Up and Down ten; the field and a screen reader say the value.
TEST_F(BackgroundPanelTest, EveryArrowKeyStepsOneShownUnitAsAScreenReaderHearsIt) {
    // A saved document has no steps yet: the table counts those of each press.
    const auto saved = [&] { state->markAsSaved(); };
    const auto steps = [&] { return undoSteps(); };
    // Each start leaves at least ten units of room towards 0 and towards the maximum, so no single
    // press, Page Up and Down included, is cut off at an end. The shared table gets the stored
    // value, the step count and the save as functions because it needs them afresh for each press.
    for (const SliderKeyCase& c : {sliderRowCase(
                                       "padding", view->paddingRow(), 40, 1, 300,
                                       [&] { return state->backgroundPadding(); }, steps, saved),
                                   sliderRowCase(
                                       "shadow", view->shadowRow(), 0.5, 0.01, 1,
                                       [&] { return state->backgroundShadowIntensity(); }, steps, saved),
                                   sliderRowCase(
                                       "corners", view->cornersRow(), 30, 1, 60,
                                       [&] { return state->backgroundCornerRadius(); }, steps, saved)})
        expectKeysStepOneShownUnit(c);
}

// The slider row's own rules, as the video sidebar relies on them.
TEST_F(BackgroundPanelTest, SliderRowShowsWholeNumbersAndWritesAtTheEnd) {
    // The row is tested without a document: this variable is the value it reads and writes, and
    // the list records the order of its calls.
    double bound = 12.4;
    QStringList heard;
    CompactSliderRow row(
        QStringLiteral("Padding"), 0, 300, [&] { return bound; },
        [&](double v) {
            bound = v;
            heard << QStringLiteral("write %1").arg(v);
        },
        [&](bool dragging, double v) { heard << QStringLiteral("%1 %2").arg(dragging).arg(v); });
    EXPECT_EQ(row.field()->text(), QStringLiteral("12"));
    // Typed, then a click elsewhere takes the focus away.
    row.field()->selectAll();
    // The old text is selected first, so the typed characters replace it rather than add to it.
    QTest::keyClicks(row.field(), QStringLiteral("12.6"));
    // The event is sent straight to the field, so the test needs no shown window and no real
    // keyboard focus.
    QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(row.field(), &away);
    EXPECT_EQ(bound, 12.6);
    // The field rounds for show and the bound value keeps its fraction: 12.6 is stored, 13 is
    // displayed.
    EXPECT_EQ(row.field()->text(), QStringLiteral("13"));
    row.field()->setText(QStringLiteral("abc"));
    // Text that is no number is dropped. The field returns to the value it showed before, and
    // nothing is written.
    row.applyTextValue();
    EXPECT_EQ(row.field()->text(), QStringLiteral("13"));
    EXPECT_EQ(bound, 12.6);
    heard.clear();
    row.beginDrag();
    row.dragTo(30);
    bound = 99; // a change from outside during the drag is not taken
    row.refresh();
    row.endDrag();
    // The start is reported with the stored 12.6, not the shown 13. At the end the write comes
    // before the message that the drag is over, so a listener to that message already finds 30
    // stored.
    EXPECT_EQ(heard, (QStringList{"1 12.6", "1 30", "write 30", "0 30"}));
}

TEST_F(BackgroundPanelTest, WallpapersChooseAddAndRemove) {
    const QUrl first = picture(QStringLiteral("first.png")), second = picture(QStringLiteral("second.png"));
    // One answer is used up by each request for a file, in this order. The last, empty one stands
    // for a user who closes the dialog without choosing.
    dialogs.chosenFiles = {first, first, second, std::nullopt};
    view->addCustomWallpaper();
    view->addCustomWallpaper();
    ASSERT_EQ(wallpapers.customWallpapers().size(), 1) << "the same file is one wallpaper";
    const auto mine = wallpapers.customWallpapers().first();
    EXPECT_EQ(state->backgroundStyle(), BackgroundStyle(BackgroundStyle::Wallpaper{mine.fullImageURL}));
    // A wallpaper raises the padding from 0 to 24 just as a gradient does.
    EXPECT_EQ(state->backgroundPadding(), 24.0);
    view->addCustomWallpaper();
    const auto other = wallpapers.customWallpapers().last();
    view->addWallpaperButton()->click(); // cancelled: nothing changes
    EXPECT_EQ(state->backgroundStyle(), BackgroundStyle(BackgroundStyle::Wallpaper{other.fullImageURL}));
    ASSERT_EQ(view->wallpaperButtons().size(), 2);
    EXPECT_TRUE(view->wallpaperButtons().last()->isSelected());

    view->removeCustomWallpaper(mine);
    EXPECT_EQ(state->backgroundStyle(), BackgroundStyle(BackgroundStyle::Wallpaper{other.fullImageURL}))
        << "another wallpaper leaves the background";
    // With the first picture gone, the first tile is now the second picture's, which is the
    // document's current background.
    auto* tile = qobject_cast<CustomWallpaperButton*>(view->wallpaperButtons().first());
    ASSERT_TRUE(tile);
    tile->setHovering(true);
    // Goes through the tile's own badge this time. Removing the wallpaper in use must take the
    // style and the padding back to none, or the document would point at a picture no longer in
    // the list.
    tile->removeBadge()->click();
    EXPECT_TRUE(wallpapers.customWallpapers().isEmpty());
    EXPECT_TRUE(state->backgroundStyle().isNone());
    EXPECT_EQ(state->backgroundPadding(), 0.0);
    // Lets queued work from the click run before the tiles are counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->wallpaperButtons().isEmpty());

    // A file that is not a picture is listed by the service and keeps its placeholder.
    const QUrl bad = opened.file(QStringLiteral("notes.png"), "not a picture");
    dialogs.chosenFiles = {bad};
    view->addCustomWallpaper();
    ASSERT_EQ(view->wallpaperButtons().size(), 1);
    view->show();
    // There is no event to wait for when a thumbnail must not appear, so the test gives the
    // loading a short time and then checks that the tile is still empty.
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->wallpaperButtons().first()->thumbnail().isNull());
    view->noneButton()->click();
    EXPECT_TRUE(state->backgroundStyle().isNone()) << "the document stays editable";
}

TEST_F(BackgroundPanelTest, RatiosFollowAndWriteTheExportPreset) {
    // The odd height is chosen on purpose: Free takes over the video's size but with even numbers,
    // so 769 becomes 768 while 1366 stays.
    state->setMediaFacts(MediaTime::fromSeconds(10), {1366, 769}, {});
    EXPECT_EQ(ratioLabels(), (QStringList{"[Original]", "Free", "1:1", "4:3", "3:2", "16:9"}));
    view->ratioButtons()[1]->click();
    EXPECT_EQ(state->exportSettings().dimensionPreset, P::custom);
    EXPECT_EQ(std::pair(state->exportSettings().customWidth, state->exportSettings().customHeight),
              std::pair(1366, 768));
    EXPECT_FALSE(state->exportSettings().aspectRatioLocked);

    // While Free is chosen, turning the frame changes no setting. The panel still remembers the
    // direction, so the next click on the fourth ratio writes 3:4 and not 4:3.
    orientationButton(AspectRatioOrientation::vertical)->click();
    EXPECT_EQ(state->exportSettings().dimensionPreset, P::custom) << "Free is not turned";
    view->ratioButtons()[3]->click();
    EXPECT_EQ(state->exportSettings().dimensionPreset, P::ratio3x4);
    EXPECT_TRUE(state->exportSettings().aspectRatioLocked);
    EXPECT_EQ(ratioLabels(), (QStringList{"Original", "Free", "1:1", "[3:4]", "2:3", "9:16"}));
    view->ratioButtons()[5]->click();
    // With a ratio already chosen the turn is written at once: 9:16 becomes 16:9.
    orientationButton(AspectRatioOrientation::horizontal)->click();
    EXPECT_EQ(state->exportSettings().dimensionPreset, P::ratio16x9);

    // The export panel writes the same preset; the panel follows.
    VideoExportSettingsPanel exportPanel(*state);
    exportPanel.dimensionsView()->ratioButtons()[4]->click(); // 2:3
    // The panel was horizontal, and nobody touched it. It turns vertical because the preset
    // written by the other panel is a portrait one.
    EXPECT_EQ(view->aspectRatioOrientation(), AspectRatioOrientation::vertical);
    EXPECT_EQ(ratioLabels(), (QStringList{"Original", "Free", "1:1", "3:4", "[2:3]", "9:16"}));
    ExportSettings half = state->exportSettings();
    half.dimensionPreset = P::percent50;
    state->updateExportSettings(half);
    // A percent preset belongs to none of the ratio buttons, so no option is selected.
    EXPECT_FALSE(view->selectedAspectRatioOption());
    EXPECT_EQ(view->aspectRatioOrientation(), AspectRatioOrientation::vertical) << "a percent leaves it";
    view->ratioButtons()[1]->click();
    // Half of 1366 x 769 is 683 x 384.5, and both are brought down to even numbers: 682 x 384.
    EXPECT_EQ(std::pair(state->exportSettings().customWidth, state->exportSettings().customHeight),
              std::pair(682, 384))
        << "Free from 50 %";

    // A document on a portrait preset opens the panel in portrait.
    ExportSettings portrait = state->exportSettings();
    portrait.dimensionPreset = P::ratio9x16;
    state->updateExportSettings(portrait);
    // A new panel has no earlier direction to remember, so it must take its first one from the
    // document's preset.
    auto reopened = makeView();
    EXPECT_EQ(reopened->aspectRatioOrientation(), AspectRatioOrientation::vertical);
}

TEST_F(BackgroundPanelTest, TwoHundredCustomColoursScrollAndMarkMatches) {
    // A hand-edited list of 200, the standard blue first: the store keeps what it can show.
    const QColor blue = CompactColorSwatchGrid::standardColors()[4];
    QJsonArray stored;
    for (int i = 0; i < 200; ++i) {
        // The index stays below 200, so it is used directly as the hue and each colour after the
        // first has a hue of its own. The brightness runs from 100 to 199 and back.
        const QColor c = i == 0 ? blue : QColor::fromHsv(i % 360, 200, 100 + i % 100);
        stored.append(
            QJsonObject{{"red", c.redF()}, {"green", c.greenF()}, {"blue", c.blueF()}, {"alpha", 1.0}});
    }
    opened.defaults.set(ColorPaletteStore::customColorsKey, QJsonDocument(stored).toJson());
    // A second store is built after the list is written, as the fixture's own was made before the
    // list was there.
    ColorPaletteStore many(opened.defaults);
    ASSERT_FALSE(many.customColors().isEmpty());
    VideoEditorLeftSidebar column(*state, {wallpapers, many, dialogs});
    // A height of 300 is far less than the swatches need, which forces the column to scroll.
    column.resize(VideoEditorLeftSidebar::columnWidth, 300);
    column.show();
    QCoreApplication::processEvents();
    VideoBackgroundSidebarView* panel = column.backgroundView();
    EXPECT_EQ(column.width(), 240);
    EXPECT_GT(panel->content()->height(), panel->viewport()->height()) << "the column scrolls";
    const auto swatches = panel->colorGrid()->swatches();
    ASSERT_EQ(swatches.size(), 10 + many.customColors().size());
    // The ten standard colours come first, so index 10 is the first custom one, the blue that
    // repeats the standard colour at index 4.
    swatches[10]->click();
    int marked = 0;
    for (ColorSwatchButton* s : panel->colorGrid()->swatches())
        marked += s->isSelected() ? 1 : 0;
    EXPECT_EQ(marked, 2) << "the preset and its custom twin";
}

} // namespace

namespace {

// In the 240-point column every ratio label shows whole ("Original", not "Origi…"), in each
// orientation, and the two orientation symbols are a wide and a tall frame.
TEST_F(BackgroundPanelTest, RatioLabelsShowWholeAndTheOrientationsLookApart) {
    VideoEditorLeftSidebar column(*state, {wallpapers, palette, dialogs});
    column.resize(VideoEditorLeftSidebar::columnWidth, 300); // short: the column scrolls
    column.show();
    QCoreApplication::processEvents();
    VideoBackgroundSidebarView* panel = column.backgroundView();
    ASSERT_GT(panel->content()->height(), panel->viewport()->height());
    for (const AspectRatioOrientation o : EnumCases<AspectRatioOrientation>::all) {
        ASSERT_TRUE(orientationButton(o));
        orientationButton(o)->click();
        QCoreApplication::processEvents();
        // A button narrower than its own size hint has too little room for its text, so comparing
        // the two finds a shortened label without reading the picture.
        for (AspectRatioOptionButton* b : panel->ratioButtons())
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut short";
    }
    // The symbols are compared by the drawn pixels, as both images are asked for at the same size
    // and their own dimensions would tell nothing about the shape.
    const QImage wide = SymbolImage::drawnImage(u"rectangle", 24, Qt::black, 1.0);
    const QImage tall = SymbolImage::drawnImage(u"rectangle.portrait", 24, Qt::black, 1.0);
    const QRect w =
        ViewRendering::inkBounds(wide.convertToFormat(QImage::Format_ARGB32), Qt::transparent, 40);
    const QRect t =
        ViewRendering::inkBounds(tall.convertToFormat(QImage::Format_ARGB32), Qt::transparent, 40);
    // The long side must be more than one and a half times the short one, so a frame 12 high has
    // to be at least 19 wide.
    EXPECT_GT(w.width(), w.height() * 3 / 2);
    EXPECT_GT(t.height(), t.width() * 3 / 2);
}

} // namespace
