/*
 * Drives the history panel's content view through its compact strip and its expanded grid, and
 * checks what it selects, shows and draws. Each test builds a ContentFixture and makes the view
 * over its store, then changes state through the view, the manager, the stored settings or the
 * panel controller's signals and reads the result back. Expanded records are delivered by a search
 * that can answer later, so those tests wait for the expected count before touching the grid. The
 * rendering tests paint the view into an image and judge it by sample pixels and a count of accent
 * coloured ones.
 */
#include "Features/History/Components/HistoryCardView.h"
#include "Features/History/Components/HistoryCompactCarouselView.h"
#include "Features/History/Components/HistoryEmptyStateView.h"
#include "Features/History/Components/HistoryExpandedCaptureCardView.h"
#include "Features/History/Components/HistoryExpandedGridView.h"
#include "Features/History/Components/HistoryFloatingContentView.h"
#include "Features/History/HistoryBackdropView.h"
#include "Features/History/HistoryWindowController.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Features/History/ViewModels/HistorySearchViewModel.h"
#include "Platform/FileManager/FileManager.h"
#include "Services/History/HistorySettings.h"
#include "Services/History/HistoryTestSupport.h"
#include "Services/History/HistoryThumbnailGenerator.h"
#include "support/ViewRendering.h"

#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Owns what a content view needs. Members are destroyed in reverse order of declaration, so the
// order here matters: the view and its host go before the thumbnails, manager and store they were
// given pointers to, and the history with its settings goes last.
struct ContentFixture {
    HistoryFixture history;
    std::unique_ptr<CaptureHistoryStore> store = history.makeStore();
    std::unique_ptr<HistoryFloatingManager> manager;
    HistoryThumbnailGenerator thumbnails{
        HistoryThumbnailGenerator::Dependencies{history.thumbnails(), nullptr, {}}};
    std::unique_ptr<QWidget> host; // a parent the view is made in, as the panel makes it
    std::unique_ptr<HistoryFloatingContentView> view;
    // The lambdas handed to the manager and the view read these two flags through `this` at each
    // call, so a test can flip them after the view is made. The fixture must therefore stay at one
    // address.
    bool dark = false;
    bool reduceMotion = false;
    // Not owned. makeView passes on the value it finds, so a test that wants a controller sets
    // this before making the view; otherwise the view gets null.
    HistoryWindowController* controller = nullptr;

    // The frames are constants, which keeps the tests independent of the real screen: 1920 by 1080
    // in all, with the visible part 24 rows shorter at 1056.
    ContentFixture() {
        HistoryFloatingManager::Dependencies deps;
        deps.defaults = &history.defaults;
        deps.panel.reduceMotion = [this] { return reduceMotion; };
        deps.panel.activeVisibleFrame = [] { return QRect(0, 0, 1920, 1056); };
        deps.panel.primaryInRoot = [] { return QRect(0, 0, 1920, 1080); };
        manager = std::make_unique<HistoryFloatingManager>(std::move(deps));
    }
    // A view made inside the host is held twice, by its unique_ptr and by its Qt parent. Giving up
    // the pointer here, before the members are destroyed, leaves one owner and avoids a double
    // delete.
    ~ContentFixture() {
        if (host)
            (void)view.release(); // the host deletes it
    }
    // Call this after the captures, settings and controller a test needs at creation are in place.
    // `translucent` is the fixed answer to whether a compositing manager runs, while the dark flag
    // stays live.
    void makeView(bool translucent, QWidget* parent = nullptr) {
        HistoryFloatingContentView::Dependencies deps;
        deps.manager = manager.get();
        deps.controller = controller;
        deps.store = store.get();
        deps.thumbnails = &thumbnails;
        deps.defaults = &history.defaults;
        deps.isDark = [this] { return dark; };
        deps.hasCompositingManager = [translucent] { return translucent; };
        view = std::make_unique<HistoryFloatingContentView>(deps, parent);
        // A view without a parent gets the compact size here. One with a parent is sized by the
        // test through the parent's layout.
        if (!parent)
            view->resize(920, 316);
    }
    // Writes a 320 by 200 picture and inserts a row for it dated `minutesAgo` before now, so a
    // larger number means an older capture. The file is PNG data whatever the name ends in:
    // "v.mp4" is a picture too, and only `type` makes its record a video.
    CaptureHistoryRecord capture(const QString& name, QColor color, int minutesAgo,
                                 CaptureHistoryType type = CaptureHistoryType::screenshot) {
        const QString path = history.home.filePath(name);
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(color);
        // The temporary painter is gone at the end of this statement, so painting is finished
        // before the image is saved.
        QPainter(&image).fillRect(40, 40, 120, 80, QColor(255, 255, 255));
        image.save(path, "PNG");
        auto r = history.insertRow(path, QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo), type);
        // The row was inserted through the fixture's history rather than through the store, so the
        // store is told to read its records again before the caller uses them.
        store->refreshRecords();
        return r;
    }
};

} // namespace

// Thirteen records against a strip of ten. The screenshots are 30 down to 19 minutes old, s11
// being the newest of them, and the video at 1 minute is newer still. With no filter the video
// leads; with the screenshot filter ten of the twelve remain and s11 leads.
TEST(HistoryFloatingContentView, StripShowsTheNewestOfTheFilterAndFollowsTheSelection) {
    ContentFixture f;
    for (int i = 0; i < 12; ++i)
        f.capture(QStringLiteral("s%1.png").arg(i), QColor(200, 40, 40), 30 - i);
    const auto video = f.capture(QStringLiteral("v.mp4"), QColor(0, 0, 0), 1, CaptureHistoryType::video);
    f.makeView(false);
    EXPECT_EQ(f.view->compactRecords().size(), 10);
    EXPECT_EQ(f.view->selectedId(), video.id) << "the newest is selected";
    f.view->selectCompactFilter(CaptureHistoryType::screenshot);
    ASSERT_EQ(f.view->carousel()->cards().size(), 10);
    EXPECT_EQ(f.view->carousel()->cards().first()->record().fileName, QStringLiteral("s11.png"));
    EXPECT_EQ(f.view->selectedId(), f.view->carousel()->cards().first()->record().id);
    // No GIF was captured, so this filter empties the strip. The selection has to become empty as
    // well, not keep pointing at a screenshot that is no longer shown, and the scroll offset has
    // to be zero.
    f.view->selectCompactFilter(CaptureHistoryType::gif);
    EXPECT_TRUE(f.view->compactRecords().isEmpty());
    EXPECT_EQ(f.view->selectedId(), std::nullopt);
    EXPECT_EQ(f.view->compactScrollOffset(), 0);
    // A stored negative count shows the empty strip rather than failing.
    f.manager->setMaxDisplayedItems(-4);
    // Going back to no filter makes all thirteen records eligible again, so an empty strip can
    // only come from the negative limit.
    f.view->selectCompactFilter(std::nullopt);
    EXPECT_TRUE(f.view->compactRecords().isEmpty());
}

// The strip made on five records before it is first shown reveals its selected (newest) card
// only once it has its width: that card stands whole at the start of the row.
TEST(HistoryFloatingContentView, FirstShowFindsTheSelectedCardWhole) {
    ContentFixture f;
    for (int i = 0; i < 5; ++i)
        f.capture(QStringLiteral("s%1.png").arg(i), QColor(40, 40, 200), 1 + i);
    // Made inside the panel's host before either has a size, as the panel makes it.
    f.host = std::make_unique<QWidget>();
    // The layout belongs to the host, which deletes it. It stretches the view over the whole host,
    // so the view gets its width from the host's size and not from makeView.
    auto* layout = new QVBoxLayout(f.host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    f.makeView(false, f.host.get());
    layout->addWidget(f.view.get());
    f.host->resize(920, 316);
    f.host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get()));
    HistoryCompactCarouselView* carousel = f.view->carousel();
    // Guards the checks below: if the five cards fitted in the row, they would stand whole without
    // any scrolling decision and the test would prove nothing.
    ASSERT_TRUE(carousel->metrics().isScrollable()) << "five cards overflow the row";
    EXPECT_EQ(f.view->compactScrollOffset(), 0);
    // The first card, and the selected one, stand whole in the row.
    for (HistoryCardView* card : carousel->cards()) {
        if (card != carousel->cards().first() && card->record().id != f.view->selectedId())
            continue;
        // A card's widget is larger than the card drawn in it by this margin on either side. It is
        // taken off both edges, so that a margin cut off by the row does not count as a cut card.
        const int bleed = int(std::lround(card->bleed()));
        const int left = card->geometry().left() + bleed;
        // QRect's right() is the last column inside the rectangle, left plus width minus one, so a
        // card that ends exactly at the row's edge is still below the width and passes.
        const int right = card->geometry().right() - bleed;
        EXPECT_GE(left, 0) << card->record().fileName.toStdString();
        EXPECT_LT(right, carousel->width()) << "card from " << left << " in a row " << carousel->width();
    }
}

// A new selection springs, and a new filter springs the scrolled strip back to its start; with
// reduced motion both land at once.
TEST(HistoryFloatingContentView, SelectionAndFilterChangesSpringUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        ContentFixture f;
        f.reduceMotion = reduced;
        for (int i = 0; i < 8; ++i)
            f.capture(QStringLiteral("s%1.png").arg(i), QColor(40, 90, 200), 30 - i);
        f.makeView(false);
        f.view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get()));
        QTest::qWait(50); // what changes while the strip appears shows at once
        HistoryCardView* second = f.view->carousel()->cards().at(1);
        f.view->selectRecord(second->record());
        // Read straight after the selection, with no event loop turn between: with motion the card
        // must be on its way, with reduced motion already at rest. Both runs then end at the same
        // scale of 1.02, the size of a selected card.
        EXPECT_EQ(second->motion().isAnimating(second->motionNow()), !reduced);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !second->motion().isAnimating(second->motionNow()); }, 2000));
        EXPECT_EQ(second->motion().scale(second->motionNow()), 1.02);

        // Moves the strip away from its start, so that the return to 0 can be seen. All eight
        // captures are screenshots, so the filter below leaves the same records and the scroll
        // back comes from the filter change itself.
        f.view->carousel()->setScrollOffset(300);
        f.view->selectCompactFilter(CaptureHistoryType::screenshot);
        EXPECT_EQ(f.view->carousel()->isSpringScrolling(), !reduced);
        // With motion the offset is still above 0 right after the change, which rules out a jump
        // to the start followed by an animation from there. With reduced motion it is 0 at once.
        EXPECT_EQ(f.view->compactScrollOffset() > 0, !reduced) << "it starts from where the strip was";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.view->carousel()->isSpringScrolling(); }, 2000));
        EXPECT_EQ(f.view->compactScrollOffset(), 0);
    }
}

// Eight pictures: with and without cards, light and dark, HUD and solid. Each combination gets its
// own fixture, so no setting or record carries over from the one before.
TEST(HistoryFloatingContentView, RendersInEveryStyle) {
    for (const bool withCards : {false, true})
        for (const bool dark : {false, true})
            for (const auto style : {HistoryBackgroundStyle::hud, HistoryBackgroundStyle::solid}) {
                ContentFixture f;
                f.dark = dark;
                // Stored before the view is made, so this covers the style a view starts with; a
                // change under a live view has its own test further down.
                f.history.defaults.set(HistorySettings::backgroundStyle.name(), toRaw(style));
                if (withCards) {
                    f.capture(QStringLiteral("green.png"), QColor(30, 170, 80), 90);
                    f.capture(QStringLiteral("blue.png"), QColor(30, 90, 200), 5);
                }
                f.makeView(style == HistoryBackgroundStyle::hud);
                f.view->show();
                if (withCards) {
                    ASSERT_EQ(f.view->compactRecords().first().fileName, QStringLiteral("blue.png"));
                    EXPECT_EQ(f.view->selectedId(), f.view->compactRecords().first().id);
                    EXPECT_TRUE(f.view->carousel()->cards().first()->isSelected());
                }
                if (withCards) {
                    // Thumbnails arrive some time after the cards do. Rendering before the last
                    // one is there would give a picture that differs from run to run.
                    ASSERT_TRUE(waitUntil(
                        [&] {
                            for (HistoryCardView* card : f.view->carousel()->cards())
                                if (!card->hasThumbnail())
                                    return false;
                            return true;
                        },
                        10000));
                }
                QImage image(920, 316, QImage::Format_ARGB32);
                image.fill(dark ? QColor(20, 20, 24) : QColor(200, 205, 215)); // the desktop beneath
                QPainter p(&image);
                // DrawChildren is passed without DrawWindowBackground, so the window's own
                // background is not filled in first. What the view leaves unpainted keeps the
                // desktop colour, and the corner check below depends on that.
                f.view->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
                p.end();
                const QString name =
                    QStringLiteral("history-panel-%1-%2-%3")
                        .arg(toRaw(style), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             withCards ? QStringLiteral("cards") : QStringLiteral("empty"));
                ViewRendering::saveArtifact(image, name);
                // Inside the rounded corner the panel's surface shows, outside it the desktop.
                const QColor inside = image.pixelColor(460, 8);
                EXPECT_NE(inside, image.pixelColor(1, 1)) << name.toStdString();
                if (style == HistoryBackgroundStyle::solid) {
                    EXPECT_TRUE(ViewRendering::near(inside, HistoryBackdropView::solidColor(dark), 3))
                        << name.toStdString();
                }
                // The rectangle leaves out the top 60 rows and reaches the bottom edge, 60 + 256 =
                // 316.
                const int accent =
                    ViewRendering::countPixels(image, QRect(0, 60, 920, 256), [](const QColor& c) {
                        // The range takes in the accent blue and leaves out the captures' own
                        // colours. The blue capture (30, 90, 200) fails twice, since its blue is
                        // not above 200 and its green is not above 100, so a thumbnail cannot pass
                        // for a selected border.
                        return c.blue() > 200 && c.red() < 60 && c.green() > 100 && c.green() < 160;
                    });
                for (HistoryCardView* card : f.view->carousel()->cards()) {
                    if (card->isSelected()) {
                        EXPECT_EQ(card->motion().scale(card->motionNow()), 1.02)
                            << "a card that appears selected shows so at once";
                    }
                }
                if (withCards) {
                    EXPECT_GT(accent, 300)
                        << "the selected card's accent border and Restore, " << name.toStdString();
                } else {
                    EXPECT_EQ(accent, 0) << name.toStdString();
                }
            }
}

namespace {

// The content view in the expanded mode, at its base size, once the search model has delivered.
void openExpanded(ContentFixture& f) {
    f.makeView(false);
    f.view->resize(1040, 680);
    f.manager->showExpanded();
    ASSERT_TRUE(
        waitUntil([&] { return f.view->expandedRecords().size() == f.store->records().size(); }, 5000));
}

} // namespace

// Each switch to the expanded mode starts the grid over with placeholders, and the real cards come
// after a warm-up. The test checks the start, the end of the warm-up, and a warm-up cut short by a
// switch back.
TEST(HistoryFloatingContentView, ExpandedGridWarmsUpAndASwitchBackNeverShowsCards) {
    ContentFixture f;
    for (int i = 0; i < 6; ++i)
        f.capture(QStringLiteral("w%1.png").arg(i), QColor(40, 40, 200), 10 + i);
    openExpanded(f);
    // The search model delivered after the switch: the placeholders, then the cards.
    f.manager->collapse();
    f.manager->showExpanded();
    EXPECT_FALSE(f.view->isExpandedGridReady());
    EXPECT_TRUE(f.view->grid()->isPlaceholder());
    EXPECT_TRUE(f.view->grid()->cards().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return f.view->isExpandedGridReady(); }, 3000));
    EXPECT_FALSE(f.view->grid()->cards().isEmpty());

    // Ends in the compact mode with a warm-up just begun. Whatever that switch scheduled must not
    // fill the grid once the panel has collapsed.
    f.manager->collapse();
    f.manager->showExpanded();
    f.manager->collapse();
    // Waits 100 ms beyond the warm-up, so a leftover timer would have fired by now and the checks
    // below would catch its cards.
    QTest::qWait(HistoryFloatingContentView::expandedGridWarmupMs + 100);
    EXPECT_FALSE(f.view->isExpandedGridReady());
    EXPECT_TRUE(f.view->grid()->cards().isEmpty());
}

// Follows one selection through the expanded mode: one click, Select All, clearing, a narrowing
// search, an empty search, and the return to compact.
TEST(HistoryFloatingContentView, ExpandedSelectionBarAndKeys) {
    ContentFixture f;
    for (int i = 0; i < 3; ++i)
        f.capture(QStringLiteral("k%1.png").arg(i), QColor(200, 120, 40), 10 + i);
    // The view starts in the compact mode. The same selectAll signal is sent here and again once
    // expanded, and only the second may select anything.
    f.makeView(false);
    // Ctrl+A in the strip selects nothing.
    Q_EMIT f.manager->panelController().selectAll();
    EXPECT_TRUE(f.view->expandedSelection().selectedIds.isEmpty());
    f.view->resize(1040, 680);
    f.manager->showExpanded();
    ASSERT_TRUE(waitUntil([&] { return f.view->expandedRecords().size() == 3; }, 5000));
    // The checks use isHidden() and not isVisible(), as this test does not show the view: a child
    // of an unshown widget is never visible, whereas isHidden() tells whether the bar itself was
    // hidden.
    EXPECT_TRUE(f.view->selectionBar()->isHidden());
    const QList<CaptureHistoryRecord> records = f.view->expandedRecords();
    // One record of three is selected, so the bar appears and still offers Select All, which has
    // two more to add.
    f.view->selectExpandedRecord(records.at(0), Qt::NoModifier);
    EXPECT_FALSE(f.view->selectionBar()->isHidden());
    EXPECT_TRUE(f.view->isSelectAllShown());
    Q_EMIT f.manager->panelController().selectAll();
    EXPECT_EQ(f.view->expandedSelectedRecords().size(), 3);
    EXPECT_FALSE(f.view->isSelectAllShown()) << "Select All goes once all are selected";
    f.view->clearExpandedSelection();
    EXPECT_TRUE(f.view->selectionBar()->isHidden());

    // A search that narrows the list prunes the selection; one that matches nothing shows why.
    Q_EMIT f.manager->panelController().selectAll();
    // The names are k0, k1 and k2, so one record matches. All three were selected just before, and
    // the selection has to fall from 3 to 1 along with the list.
    f.manager->setSearchText(QStringLiteral("k1"));
    ASSERT_TRUE(waitUntil([&] { return f.view->expandedRecords().size() == 1; }, 3000));
    EXPECT_EQ(f.view->expandedSelection().selectedIds.size(), 1);
    f.manager->setSearchText(QStringLiteral("nothing like it"));
    ASSERT_TRUE(waitUntil([&] { return f.view->expandedRecords().isEmpty(); }, 3000));
    EXPECT_FALSE(f.view->emptyState()->isHidden());
    EXPECT_EQ(f.view->emptyState()->accessibleName(), QStringLiteral("No matches found"));
    // Back to compact: the multiple selection is gone.
    f.manager->setSearchText(QString());
    ASSERT_TRUE(waitUntil([&] { return f.view->expandedRecords().size() == 3; }, 3000));
    // Selects again before collapsing. The empty search above left nothing selected, so without
    // this the last check would pass whatever collapse() did.
    Q_EMIT f.manager->panelController().selectAll();
    f.manager->collapse();
    EXPECT_TRUE(f.view->expandedSelection().selectedIds.isEmpty());
}

// Twelve pictures: three contents, light and dark, HUD and solid. The empty case needs no wait,
// because there are no records to arrive.
TEST(HistoryFloatingContentView, RendersTheExpandedPanelInEveryStyle) {
    // The order matters: the value is used as an index into the `what` names further down, so a
    // new entry needs its name at the same place there.
    enum class Shows { cards, placeholders, empty };
    for (const Shows shows : {Shows::cards, Shows::placeholders, Shows::empty})
        for (const bool dark : {false, true})
            for (const auto style : {HistoryBackgroundStyle::hud, HistoryBackgroundStyle::solid}) {
                ContentFixture f;
                f.dark = dark;
                f.history.defaults.set(HistorySettings::backgroundStyle.name(), toRaw(style));
                if (shows != Shows::empty) {
                    // One colour for each of the six captures. None passes the accent test below:
                    // (40, 160, 170) has too little blue, and its green of 160 is just outside the
                    // limit. The captures are 5, 75, 145 and so on up to 355 minutes old, and the
                    // fifth is a video.
                    const QColor colors[] = {QColor(30, 170, 80),  QColor(30, 90, 200),
                                             QColor(200, 60, 60),  QColor(220, 170, 30),
                                             QColor(120, 60, 200), QColor(40, 160, 170)};
                    for (int i = 0; i < 6; ++i)
                        f.capture(QStringLiteral("Capture %1 with a rather long name.png").arg(i + 1),
                                  colors[i], 5 + 70 * i,
                                  i == 4 ? CaptureHistoryType::video : CaptureHistoryType::screenshot);
                }
                f.makeView(style == HistoryBackgroundStyle::hud);
                f.view->resize(1040, 680);
                f.view->show();
                f.manager->showExpanded();
                if (shows != Shows::empty) {
                    ASSERT_TRUE(waitUntil([&] { return f.view->expandedRecords().size() == 6; }, 5000));
                    // The records are already there, so leaving and entering again restarts only
                    // the warm-up. The picture is taken without waiting after that, while the
                    // placeholders still stand.
                    if (shows == Shows::placeholders) {
                        f.manager->collapse();
                        f.manager->showExpanded();
                    }
                }
                if (shows == Shows::cards) {
                    ASSERT_TRUE(waitUntil([&] { return f.view->isExpandedGridReady(); }, 3000));
                    const QList<CaptureHistoryRecord> records = f.view->expandedRecords();
                    f.view->selectExpandedRecord(records.at(1), Qt::NoModifier);
                    // Ctrl adds this record to the one clicked before. A plain click would replace
                    // it, and a single border would be left for the accent count.
                    f.view->selectExpandedRecord(records.at(2), Qt::ControlModifier);
                    ASSERT_TRUE(waitUntil(
                        [&] {
                            for (HistoryCardView* card : f.view->grid()->cards())
                                if (!card->hasThumbnail())
                                    return false;
                            return true;
                        },
                        10000));
                }
                // The image matches the view's 1040 by 680, and the count below again skips the
                // top 60 rows: 60 + 620 = 680.
                QImage image(1040, 680, QImage::Format_ARGB32);
                image.fill(dark ? QColor(20, 20, 24) : QColor(200, 205, 215));
                QPainter p(&image);
                f.view->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
                p.end();
                const char* what[] = {"selection", "placeholders", "empty"};
                const QString name =
                    QStringLiteral("history-expanded-%1-%2-%3")
                        .arg(toRaw(style), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             QString::fromLatin1(what[int(shows)]));
                ViewRendering::saveArtifact(image, name);
                const int accent =
                    ViewRendering::countPixels(image, QRect(0, 60, 1040, 620), [](const QColor& c) {
                        return c.blue() > 200 && c.red() < 60 && c.green() > 100 && c.green() < 160;
                    });
                if (shows == Shows::cards) {
                    EXPECT_GT(accent, 400) << "two selected cards' borders, " << name.toStdString();
                    EXPECT_FALSE(f.view->selectionBar()->isHidden());
                } else {
                    EXPECT_EQ(accent, 0) << name.toStdString();
                }
                EXPECT_EQ(f.view->emptyState()->isHidden(), shows != Shows::empty) << name.toStdString();
            }
}

namespace {

// A trash that takes files away, except those it is told to refuse.
class RefusingTrash : public FileManager {
public:
    // Full paths, compared as plain strings, so an entry has to be spelled exactly like the
    // record's file path.
    QStringList refused;
    bool revealItem(const QString&) override { return true; }
    std::expected<void, QString> moveToTrash(const QString& path) override {
        // The refusal is tested first, so a refused file is left on disk. Other files are really
        // deleted, not moved anywhere, and one that cannot be removed, for instance because it
        // does not exist, gives the same error.
        if (refused.contains(path) || !QFile::remove(path))
            return std::unexpected(QStringLiteral("Permission denied"));
        return {};
    }
};

} // namespace

// Three records are deleted together and the trash turns one down. The other two must leave the
// list, while the refused one stays in the list, on disk and selected, and is named to the user.
TEST(HistoryFloatingContentView, DeletingTheSelectionKeepsWhatTheTrashRefusedSelected) {
    ContentFixture f;
    RefusingTrash trash;
    QStringList toasts;
    int asked = 0;
    HistoryWindowController::Dependencies actions;
    actions.manager = f.manager.get();
    actions.fileManager = &trash;
    actions.store = f.store.get();
    // Answers yes from within the call and counts the questions. The answer does not wait for a
    // dialog, so `asked` can be checked right after the signal is sent.
    actions.confirmDelete = [&](const QList<CaptureHistoryRecord>&, std::function<void(bool)> confirmed) {
        confirmed(++asked > 0);
    };
    actions.showToast = [&](const QString& m, AppToastStyle, int) { toasts << m; };
    HistoryWindowController controller(std::move(actions));
    // Has to come before makeView, which copies the pointer into the view's dependencies.
    f.controller = &controller;
    const auto kept = f.capture(QStringLiteral("kept.png"), QColor(10, 10, 10), 30);
    f.capture(QStringLiteral("gone-a.png"), QColor(20, 20, 20), 20);
    f.capture(QStringLiteral("gone-b.png"), QColor(30, 30, 30), 10);
    trash.refused << kept.filePath;
    f.makeView(false);
    f.view->resize(1040, 680);
    f.manager->showExpanded();
    ASSERT_TRUE(waitUntil([&] { return f.view->expandedRecords().size() == 3; }, 5000));
    // In the grid Delete asks first.
    Q_EMIT f.manager->panelController().selectAll();
    Q_EMIT f.manager->panelController().deleteSelection();
    EXPECT_EQ(asked, 1);
    // The list shrinks only when the search has run over the remaining records, so the view is
    // given time to go from three to one.
    ASSERT_TRUE(waitUntil([&] { return f.view->expandedRecords().size() == 1; }, 5000));
    EXPECT_EQ(f.view->expandedSelectedRecords().size(), 1) << "the refused file stays selected";
    // value(0) gives a default record for an empty list where at(0) would be out of range, so a
    // failed count above is reported instead of crashing the test.
    EXPECT_EQ(f.view->expandedSelectedRecords().value(0).id, kept.id);
    EXPECT_TRUE(QFileInfo::exists(kept.filePath));
    // An ASSERT, because last() on an empty list is invalid.
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_TRUE(toasts.last().contains(QStringLiteral("kept.png"))) << toasts.last().toStdString();
}

// A card's file check and a search still waiting for a worker when their owner goes: the answers,
// when they come, find nobody (they once asserted on what was gone, or ran on it unchecked).
TEST(HistoryFloatingContentView, AnswersThatComeAfterTheirOwnerWentFindNobody) {
    ContentFixture f;
    const auto record = f.capture(QStringLiteral("s.png"), QColor(40, 40, 200), 10);
    // The one worker held until the owners are gone: every job they start waits behind it.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    // `holding` tells the main thread that the worker has started, `released` lets the worker go.
    // The job refers to both on this stack, so the test must not return while it runs.
    QSemaphore holding, released;
    pool.start([&] {
        // Until this has happened the worker might still be free to take another job. The wait
        // after it ends after 20 seconds at the latest, so the worker cannot be held forever.
        holding.release();
        released.tryAcquire(1, 20000);
    });
    holding.acquire();
    // Nothing is shown: painting takes workers of the same pool.
    auto card = std::make_unique<HistoryCardView>(record, f.manager.get(), nullptr, &f.thumbnails);
    card->handleFileChange({{QStringLiteral("filePath"), record.filePath}}); // checks the file again
    auto search = std::make_unique<HistorySearchViewModel>();
    search->setSearchText(QStringLiteral("s"));
    // Waits until the debounce has passed and an evaluation has been started, so there is one to
    // abandon. The result is kept and not asserted here: an early return would leave the pool at
    // one thread and the worker using semaphores that are gone.
    const bool searching = waitUntil([&] { return search->evaluationCount() > 0; }, 5000);
    card.reset();
    search.reset();
    released.release();
    // The main thread keeps serving while the held jobs run: some hand work back to it.
    const bool drained = waitUntil([&] { return pool.waitForDone(10); }, 20000);
    pool.setMaxThreadCount(threads);
    // Answers queued for the main thread are delivered now, inside the test. One aimed at a
    // deleted card or search would do its harm here and not in some later test.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(searching);
    EXPECT_TRUE(drained);
}

// Starts with the HUD style and a compositing manager. A stored style reaches the view without any
// call from the test, but a changed dark flag is only a value the view asks for, so that step
// needs restyle().
TEST(HistoryFloatingContentView, RestylesWhenTheStoredStyleChanges) {
    ContentFixture f;
    f.makeView(true);
    // Renders anew at each call and returns the pixel near the top, halfway across, where the
    // panel's surface shows. The fill stands for the desktop, and the view need not be shown for
    // this.
    const auto surface = [&] {
        QImage image(920, 316, QImage::Format_ARGB32);
        image.fill(QColor(200, 205, 215));
        QPainter p(&image);
        f.view->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        p.end();
        return image.pixelColor(460, 8);
    };
    EXPECT_FALSE(ViewRendering::near(surface(), HistoryBackdropView::solidColor(false), 3)) << "the HUD";
    f.history.defaults.set(HistorySettings::backgroundStyle.name(), toRaw(HistoryBackgroundStyle::solid));
    EXPECT_TRUE(ViewRendering::near(surface(), HistoryBackdropView::solidColor(false), 3));
    f.dark = true;
    f.view->restyle(); // what an appearance change calls
    EXPECT_TRUE(ViewRendering::near(surface(), HistoryBackdropView::solidColor(true), 3));
}
