/*
 * Checks the parts of the expanded history one at a time, without the panel around them: the
 * selection rules, the search model, the scroll bar's geometry and visibility, the card texts, the
 * grid's reuse of cards and the empty state. The selection and the static functions are tested
 * with plain values. The search model publishes after a debounce and a run on a worker, so its
 * tests go through a fixture that waits for the signal. The scroll bar and the grid are real
 * widgets moved through a scroll controller.
 */
#include "Features/History/Components/HistoryEmptyStateView.h"
#include "Features/History/Components/HistoryExpandedCaptureCardView.h"
#include "Features/History/Components/HistoryExpandedGridView.h"
#include "Features/History/Components/HistoryFloatingScrollbar.h"
#include "Features/History/Components/HistoryScrollController.h"
#include "Features/History/Models/HistoryExpandedSelection.h"
#include "Features/History/ViewModels/HistorySearchViewModel.h"
#include "HistoryTestRecords.h"

#include <QCursor>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

// Clicks on cards 1…8 (grid order) as sequences of (card, Shift, Ctrl); the selected cards and
// the anchor after them.
TEST(HistoryExpandedSelection, ClickSequences) {
    QList<QUuid> ids;
    for (int i = 0; i < 8; ++i)
        ids << QUuid::createUuid();
    // One click on a card, numbered from 1 as in the case names. {2, false, true} is Ctrl on card
    // 2 and {6, true} is Shift on card 6.
    struct Click {
        int card;
        bool shift = false, command = false;
    };
    struct Case {
        const char* name;
        QList<Click> clicks;
        QList<int> selected;
        std::optional<int> anchor;
    };
    // The anchor is where a Shift range starts. A plain or Ctrl click moves it, even when Ctrl
    // deselects; a Shift click with an anchor leaves it in place and only adds. In the second case
    // 2, Shift 6 selects 2 to 6, and Shift 4 then adds 2 to 4, which changes nothing.
    const Case cases[] = {
        {"plain click replaces three", {{1}, {2, false, true}, {3, false, true}, {5}}, {5}, 5},
        {"shift range, then a shorter one only adds", {{2}, {6, true}, {4, true}}, {2, 3, 4, 5, 6}, 2},
        {"shift after a ctrl-deselect runs from the deselected anchor",
         {{5}, {5, false, true}, {1, true}},
         {1, 2, 3, 4, 5},
         5},
        {"shift without an anchor adds and anchors", {{3, true}, {6, true}}, {3, 4, 5, 6}, 3},
        {"ctrl on a selected card deselects and anchors", {{2}, {3, false, true}, {2, false, true}}, {3}, 2},
        {"shift+ctrl with an anchor selects the range, toggles nothing",
         {{2}, {4, false, true}, {6, true, true}},
         {2, 4, 5, 6},
         4},
        {"shift+ctrl without an anchor toggles", {{7, true, true}}, {7}, 7},
    };
    for (const Case& c : cases) {
        // A new selection for each case, so each starts with nothing selected and no anchor.
        HistoryExpandedSelection s;
        for (const Click& click : c.clicks)
            s.click(ids, ids.at(click.card - 1), click.shift, click.command);
        QList<QUuid> expected;
        for (int card : c.selected)
            expected << ids.at(card - 1);
        // The selected cards come back in grid order, not in click order, so the expected lists
        // are written in ascending order.
        EXPECT_EQ(s.selectedAmong(ids), expected) << c.name;
        EXPECT_EQ(s.lastSelectedId, c.anchor ? std::optional(ids.at(*c.anchor - 1)) : std::nullopt) << c.name;
    }
}

TEST(HistoryExpandedSelection, PruneMovesTheAnchorAndSelectAllTakesTheLast) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    HistoryExpandedSelection s;
    s.selectAll({a, b, c});
    EXPECT_EQ(s.lastSelectedId, c);
    s.prune({a, b}); // a search narrowed the list
    // Asks about c as well, which shows that it was really dropped from the selection and not just
    // left out of the question.
    EXPECT_EQ(s.selectedAmong({a, b, c}), (QList<QUuid>{a, b}));
    EXPECT_TRUE(s.lastSelectedId == a || s.lastSelectedId == b) << "the anchor moved to a remaining one";
    // With no card left there is nowhere for the anchor to go, so it has to become empty with the
    // selection. Selecting all of an empty list ends the same way.
    s.prune({});
    EXPECT_TRUE(s.selectedIds.isEmpty());
    EXPECT_EQ(s.lastSelectedId, std::nullopt);
    s.selectAll({});
    EXPECT_EQ(s.lastSelectedId, std::nullopt);
}

namespace {

// The clock is the member `now`, so the 24-hour window does not move while a test runs. `now` is
// declared first because the records' dates are computed from it. The GIF is exactly 86,400
// seconds old, on the window's edge, "old shot.png" is one second past it, and one record lies an
// hour ahead.
struct SearchFixture {
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    HistorySearchViewModel model{[this] { return now; }};
    QList<CaptureHistoryRecord> records{
        historyRecord(QStringLiteral("Rovozizoro Shot.png"), now.addSecs(-60)),
        historyRecord(QStringLiteral("clip.mp4"), now.addSecs(-120), CaptureHistoryType::video),
        historyRecord(QStringLiteral("loop.gif"), now.addSecs(-86'400), CaptureHistoryType::gif),
        historyRecord(QStringLiteral("old shot.png"), now.addSecs(-86'401)),
        historyRecord(QStringLiteral("future.png"), now.addSecs(3600)),
    };
    SearchFixture() { model.setRecords(records); }
    // Runs `change` and waits for the result it publishes (at once when the evaluation was quick).
    bool publishes(const std::function<void()>& change) {
        // The spy is made before the change runs, so a result published during the call is counted
        // as well. Without one, the wait lasts up to 3 seconds and false is returned on a timeout.
        QSignalSpy spy(&model, &HistorySearchViewModel::filteredRecordsChanged);
        change();
        return !spy.isEmpty() || spy.wait(3000);
    }
};

} // namespace

TEST(HistorySearchViewModel, DebouncesTypingAndFiltersOffTheMainThread) {
    SearchFixture f;
    EXPECT_TRUE(f.model.filteredRecords().isEmpty()) << "nothing before the first text passes the debounce";
    // An empty change: it only waits for the first result, which the records set in the fixture's
    // constructor have already brought on its way.
    ASSERT_TRUE(f.publishes([] {}));
    EXPECT_EQ(f.model.filteredRecords().size(), 5);
    const int afterFirst = f.model.evaluationCount();

    // Three letters within 150 ms: one evaluation, with all three.
    ASSERT_TRUE(f.publishes([&] {
        f.model.setSearchText(QStringLiteral("r"));
        f.model.setSearchText(QStringLiteral("ro"));
        f.model.setSearchText(QStringLiteral("  ROV \n"));
    }));
    EXPECT_EQ(f.model.evaluationCount(), afterFirst + 1);
    EXPECT_EQ(recordNames(f.model.filteredRecords()), QStringList{"Rovozizoro Shot.png"})
        << "trimmed, case folded";

    // A letter added and taken back within 150 ms: the debounced text is unchanged.
    f.model.setSearchText(QStringLiteral("  ROVx \n"));
    f.model.setSearchText(QStringLiteral("  ROV \n"));
    // Waits longer than the debounce, so an evaluation for the text put back would have been
    // counted by now.
    QTest::qWait(HistorySearchViewModel::searchDebounceMs + 150);
    EXPECT_EQ(f.model.evaluationCount(), afterFirst + 1);

    // Filters apply at once; the 24-hour window keeps its cutoff and the future.
    ASSERT_TRUE(f.publishes([&] { f.model.setSearchText(QStringLiteral("   ")); }));
    ASSERT_TRUE(f.publishes([&] { f.model.setSelectedTimeFilter(HistoryFloatingTimeFilter::last24Hours); }));
    EXPECT_EQ(recordNames(f.model.filteredRecords()),
              (QStringList{"Rovozizoro Shot.png", "clip.mp4", "loop.gif", "future.png"}));
    ASSERT_TRUE(f.publishes([&] { f.model.setSelectedFilter(CaptureHistoryType::video); }));
    EXPECT_EQ(recordNames(f.model.filteredRecords()), QStringList{"clip.mp4"});

    // Records deleted from the store: a new result without any text or filter change.
    ASSERT_TRUE(f.publishes([&] { f.model.setSelectedFilter(std::nullopt); }));
    // mid(2) leaves the GIF, the old shot and the future capture. The 24-hour filter is still set,
    // so the old shot falls out and two remain.
    ASSERT_TRUE(f.publishes([&] { f.model.setRecords(f.records.mid(2)); }));
    EXPECT_EQ(recordNames(f.model.filteredRecords()), (QStringList{"loop.gif", "future.png"}));
}

TEST(HistorySearchViewModel, OnlyTheNewestEvaluationIsPublished) {
    SearchFixture f;
    ASSERT_TRUE(f.publishes([] {}));
    // Two evaluations in one turn of the loop: whichever finishes last, the newer filter's result
    // is the one that stays.
    ASSERT_TRUE(f.publishes([&] {
        f.model.setSelectedFilter(CaptureHistoryType::gif);
        f.model.setSelectedFilter(CaptureHistoryType::video);
    }));
    QTest::qWait(200);
    EXPECT_EQ(recordNames(f.model.filteredRecords()), QStringList{"clip.mp4"});
}

// A thumb in a 400 track over 1000 of content is 400 × 400 / 1000 = 160 high and has 240 of track
// to move in. The content scrolls by 600, so an offset of 300 puts the thumb at 300 / 600 × 240 =
// 120, and one point of dragging scrolls 2.5.
TEST(HistoryFloatingScrollbar, ThumbGeometryAndDrags) {
    using S = HistoryFloatingScrollbar;
    EXPECT_EQ(S::thumbHeight(400, 1000), 160);
    EXPECT_EQ(S::thumbOffset(300, 400, 1000), 120);
    EXPECT_EQ(S::thumbOffset(600, 400, 1000) + S::thumbHeight(400, 1000), 400)
        << "bottom meets the track's end";
    EXPECT_EQ(S::thumbHeight(300, 6000), 40) << "15 raised to the minimum";
    EXPECT_EQ(S::thumbOffset(-60, 400, 1000), -24) << "overscroll moves the thumb past the end";

    // Through the scroll bar the grid scrolls with, clamped by the controller.
    QScrollBar bar(Qt::Vertical);
    bar.setPageStep(400);
    bar.setRange(0, 600);
    HistoryScrollController controller;
    controller.attach(&bar);
    // The controller takes its sizes from the bar: the range's maximum of 600 plus the page step
    // of 400 gives the content's height.
    EXPECT_EQ(controller.contentHeight(), 1000);
    EXPECT_EQ(controller.visibleHeight(), 400);
    EXPECT_TRUE(controller.isScrollable());
    struct Drag {
        double from, dy, scale, lands;
    };
    // With 2.5 scrolled per point, a drag of 120 lands at 300. The scale divides the drag, so 120
    // at 0.5 counts as 240 and lands at 600. Drags of 500 and -400 go past the ends and are
    // clamped. The last one lands at 30, which is 0.12 divided by 0.01 times 2.5: so small a scale
    // is raised to 0.01.
    for (const Drag d : {Drag{0, 120, 1, 300}, Drag{0, 120, 0.5, 600}, Drag{0, 500, 1, 600},
                         Drag{300, -400, 1, 0}, Drag{300, 0, 1, 300}, Drag{0, 0.12, 0.001, 30}}) {
        controller.scrollTo(d.from);
        controller.scrollTo(*S::dragTarget(controller.offset(), d.dy, d.scale, 400, 1000));
        EXPECT_EQ(controller.offset(), d.lands) << d.from << " " << d.dy << " " << d.scale;
    }
    EXPECT_EQ(S::dragTarget(0, 50, 1, 400, 400), std::nullopt)
        << "a thumb as tall as the track scrolls nothing";

    bar.setRange(0, 0);
    EXPECT_FALSE(controller.isScrollable()) << "content as tall as the viewport";
    // Without any range to scroll in, a request for 500 is clamped to 0.
    controller.scrollTo(500);
    EXPECT_EQ(controller.offset(), 0);
}

TEST(HistoryFloatingScrollbar, ShowsOnScrollHidesWhenIdleNeverWhileHovered) {
    QWidget host;
    host.resize(200, 400);
    // The bar and the scrollbar are children of `host` but live on the stack. Declared after it,
    // they are destroyed first and take themselves off its list of children, which the host would
    // otherwise delete.
    QScrollBar bar(Qt::Vertical, &host);
    bar.hide();
    bar.setPageStep(400);
    bar.setRange(0, 600);
    HistoryScrollController controller;
    controller.attach(&bar);
    HistoryFloatingScrollbar scrollbar(&controller, &host);
    scrollbar.setGeometry(188, 0, 10, 400);
    host.show();
    EXPECT_FALSE(scrollbar.isShown());
    EXPECT_TRUE(scrollbar.testAttribute(Qt::WA_TransparentForMouseEvents)) << "hidden, it takes no pointer";

    // Moving the bar is what counts as a scroll. It shows the scrollbar, lets it take the pointer
    // again and starts the delay before it hides.
    bar.setValue(100);
    EXPECT_TRUE(scrollbar.isShown());
    EXPECT_FALSE(scrollbar.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(scrollbar.hideTimer().isActive());
    EXPECT_EQ(scrollbar.hideTimer().interval(), 800);
    // Called directly instead of waiting out the 800 ms, which keeps the test fast and free of
    // timing.
    scrollbar.hideIfIdle();
    EXPECT_FALSE(scrollbar.isShown());

    bar.setValue(200);
    // The enter and leave events are made up and delivered at once, so the result does not depend
    // on where the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&scrollbar, &enter);
    scrollbar.hideIfIdle();
    EXPECT_TRUE(scrollbar.isShown()) << "hovered";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&scrollbar, &leave);
    EXPECT_TRUE(scrollbar.hideTimer().isActive()) << "the pointer leaving restarts the delay";
    scrollbar.hideIfIdle();
    EXPECT_FALSE(scrollbar.isShown());

    // Content that fits never shows it, whatever scrolls.
    bar.setRange(0, 0);
    bar.setValue(0);
    EXPECT_FALSE(scrollbar.isShown());
}

TEST(HistoryExpandedCaptureCard, TitleDurationAndMetrics) {
    CaptureHistoryRecord r = historyRecord(QStringLiteral("Shot 1.png"), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(HistoryExpandedCaptureCardView::displayTitle(r), QStringLiteral("Shot 1"));
    // The title is the file's base name, without the suffix. For ".png" that is empty, so the
    // record's own name is shown, suffix included.
    r.filePath = QStringLiteral("/captures/.png");
    EXPECT_EQ(HistoryExpandedCaptureCardView::displayTitle(r), QStringLiteral("Shot 1.png"))
        << "empty base name";
    struct Case {
        CaptureHistoryType type;
        std::optional<double> duration;
        std::optional<QString> pill;
    };
    // Parts of a second are cut off, so 65.9 reads as 1 minute 5. Hours appear only when there are
    // some: 3725 is 3600 + 2 × 60 + 5. A screenshot has no pill even with a duration, nor has a
    // video whose duration is absent or negative.
    for (const Case& c : {Case{CaptureHistoryType::video, 65.9, QStringLiteral("01:05s")},
                          Case{CaptureHistoryType::gif, 3725, QStringLiteral("1:02:05s")},
                          Case{CaptureHistoryType::screenshot, 65.9, std::nullopt},
                          Case{CaptureHistoryType::video, std::nullopt, std::nullopt},
                          Case{CaptureHistoryType::video, -2, std::nullopt}}) {
        r.captureType = c.type;
        r.duration = c.duration;
        EXPECT_EQ(HistoryExpandedCaptureCardView::durationText(r), c.pill) << c.duration.value_or(0);
    }
    // Four 238-point columns of the 1000-point content, 12 apart, after 6 points of padding.
    EXPECT_EQ(HistoryExpandedGridView::columnWidth(1000), 238);
    EXPECT_EQ(HistoryExpandedGridView::cardFrame(5, 1000).topLeft(),
              QPointF(6 + 250, 4 + HistoryExpandedCaptureCardView::cardHeight(238) + 12));
}

// Cards leave the view into a pool and come back holding other records, and each keeps the picture
// it drew until something it shows changes: after a scroll away and back, and a selection made and
// cleared, the grid must look as it did, every card showing its own record's file state.
TEST(HistoryExpandedGridView, ReusedCardsAndTheirPicturesFollowRecordAndState) {
    QTemporaryDir dir;
    QList<CaptureHistoryRecord> records;
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    for (int i = 0; i < 60; ++i) {
        CaptureHistoryRecord r = historyRecord(QStringLiteral("c%1.png").arg(i), at.addSecs(-i));
        r.filePath = dir.filePath(r.fileName);
        // Opening for writing creates an empty file, and the temporary QFile closes it at once.
        // Cards 0, 3, 6 and so on are left without a file.
        if (i % 3 != 0) // every third file is missing, so reused cards change state
            QFile(r.filePath).open(QIODevice::WriteOnly);
        records << r;
    }
    HistoryExpandedGridView grid(nullptr, nullptr, nullptr);
    grid.resize(1000, 590);
    // Away from the pointer: a card shown under it takes the hover, in a turn the load decides.
    grid.move(QCursor::pos() + QPoint(20, 20));
    grid.show();
    grid.setRecords(records);
    grid.floatingScrollbar()->hide(); // it shows while scrolling; the cards are compared
    // True once each card's idea of its file agrees with the disk, since a card may learn this
    // only after it has been given its record. An empty grid does not count as settled, or the
    // wait could end before there is a card.
    const auto settled = [&] {
        for (HistoryCardView* card : grid.cards())
            if (card->fileExists() != QFileInfo::exists(card->record().filePath))
                return false;
        return !grid.cards().isEmpty();
    };
    ASSERT_TRUE(QTest::qWaitFor(settled, 3000));
    const QImage before = grid.grab().toImage();
    // The number of cards built for the first screenful, the measure for the pool check at the
    // end.
    const qsizetype built = grid.findChildren<HistoryExpandedCaptureCardView*>().size();

    grid.setSelectedIds({records.at(1).id});
    EXPECT_NE(grid.grab().toImage(), before) << "a selection repaints its card";
    grid.setSelectedIds({});

    // Stops on the way down and then returns to the top, where the grid has to look exactly as in
    // the first picture.
    for (const double offset : {230.0, 700.0, 1500.0, 0.0}) {
        grid.scrollController()->scrollTo(offset);
        ASSERT_TRUE(QTest::qWaitFor(settled, 3000)) << offset;
        const QList<HistoryExpandedCaptureCardView*> cards = grid.cards();
        ASSERT_FALSE(cards.isEmpty());
        // The cards may start anywhere in the list, but from the first one on they must follow the
        // records without a gap, a repeat or a swap.
        const qsizetype first = records.indexOf(cards.first()->record());
        for (qsizetype i = 0; i < cards.size(); ++i)
            EXPECT_EQ(cards.at(i)->record(), records.at(first + i)) << offset;
    }
    EXPECT_EQ(grid.grab().toImage(), before);
    // Reused cards remain children of the grid, so counting children counts those in the pool too.
    // A grid that built new cards at each stop would exceed twice the first number.
    EXPECT_LE(grid.findChildren<HistoryExpandedCaptureCardView*>().size(), 2 * built)
        << "scrolling takes cards from the pool";
}

// A search takes precedence over the filter: with text entered, the video filter gives the same
// symbol and title as no filter at all. The hint depends on the search alone, so it is the same
// for every filter.
TEST(HistoryEmptyStateView, TextsBySearchAndFilter) {
    struct Case {
        std::optional<CaptureHistoryType> filter;
        bool hasSearch;
        const char *symbol, *title;
    };
    const QString take = QStringLiteral("Take a screenshot or record your screen to see them here.");
    for (const Case& c : {Case{CaptureHistoryType::video, true, "magnifyingglass", "No matches found"},
                          Case{std::nullopt, true, "magnifyingglass", "No matches found"},
                          Case{CaptureHistoryType::screenshot, false, "photo", "No screenshots yet"},
                          Case{CaptureHistoryType::video, false, "film", "No videos yet"},
                          Case{CaptureHistoryType::gif, false, "photo.stack", "No GIFs yet"},
                          Case{std::nullopt, false, "square.grid.2x2", "No captures yet"}}) {
        EXPECT_EQ(HistoryEmptyStateView::symbolName(c.filter, c.hasSearch), QString::fromLatin1(c.symbol));
        EXPECT_EQ(HistoryEmptyStateView::title(c.filter, c.hasSearch), QString::fromLatin1(c.title));
        EXPECT_EQ(HistoryEmptyStateView::hint(c.hasSearch),
                  c.hasSearch ? QStringLiteral("Try a different search term.") : take);
    }
}
