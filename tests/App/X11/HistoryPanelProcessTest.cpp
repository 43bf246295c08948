#include "AccessibleControls.h"
#include "EditorProcessSupport.h"
#include "Features/History/Managers/HistoryFloatingLayout.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"
#include "support/TestWindowProcess.h"
#include "support/ViewRendering.h"

#include <QDirIterator>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int kCardBleed = 12; // the card's shadow margin, which may reach into the insets

// An ordinary window of the test, to click on beside the panel.
class OtherWindow : public QWidget {
public:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40, 90, 200)); }
};

class HistoryPanelProcess : public EditorProcess {
protected:
    // The panel's window while it is mapped.
    std::optional<QString> panelWindow() {
        const QStringList ids =
            run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^History$"})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (isViewable(id))
                return id;
        return std::nullopt;
    }
    bool panelFocused() {
        const std::optional<QString> panel = panelWindow();
        return panel && run(QStringLiteral("xdotool"), {"getwindowfocus"}) == *panel;
    }
    // Shows `other` and waits for it to have the keyboard: the window manager focuses a new window a
    // little later, and were that to land after the panel shows, it would take the panel's focus.
    bool showActive(QWidget& other) {
        other.show();
        if (!QTest::qWaitForWindowExposed(&other))
            return false;
        other.activateWindow();
        return waitServing(
            app, [&] { return other.isActiveWindow(); }, 5000);
    }
    // Gives the mapped panel the keyboard. The window manager may refuse a loaded client's
    // activation request; the focus then goes to the panel directly, as a click on it would give it.
    bool focusPanel() {
        std::optional<QString> panel;
        if (!waitUntil([&] { return (panel = panelWindow()).has_value(); }, 3000))
            return false;
        xdotool({"windowactivate", "--sync", *panel});
        if (!waitUntil([&] { return panelFocused(); }, 3000))
            xdotool({"windowfocus", "--sync", *panel});
        return waitUntil([&] { return panelFocused(); }, 5000);
    }
    bool waitShown() {
        return waitWhileRunning(
            app, [&] { return panelWindow().has_value(); }, 10000);
    }
    bool waitHidden() {
        return waitWhileRunning(
            app, [&] { return !panelWindow().has_value(); }, 10000);
    }
    bool toggle(int presented) {
        return send(home, QStringLiteral("zurivedizoduvu://open/history")) &&
               waitLog(QStringLiteral("Floating history toggled"), presented);
    }
    // The centre of card `index` of a strip of `count`, in root coordinates (base scale).
    static QPoint card(const QRect& panel, int index, int count) {
        const double strip = 876, width = count * 196 + (count - 1) * 26 + 8;
        const double x = 22 + (strip - width) / 2 + 4 + index * 222 + 98;
        const double y = 66 + (232 - 182.5) / 2 + 61;
        return panel.topLeft() + QPoint(int(x), int(y));
    }
    // The history's thumbnail files, under the data folder (a hidden one of the home).
    int thumbnailCount() {
        int count = 0;
        for (QDirIterator it(home.filePath(QStringLiteral(".local/share")), QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/HistoryThumbnails/")) && path.endsWith(QStringLiteral(".jpg")))
                ++count;
        }
        return count;
    }
    // The file names of the saved captures, oldest first.
    QStringList savedCaptures() {
        QStringList names;
        for (const QString& line : logText(home).split(u'\n'))
            if (const int at = line.indexOf(QStringLiteral("Capture saved: ")); at >= 0)
                names << line.mid(at + 15).trimmed();
        return names;
    }
};

} // namespace

// Two captures, then the history route: the panel sits centred at the top of the work area with
// the keyboard; Ctrl+C copies the newest capture; Escape, the route again and a click elsewhere
// hide it unless it is pinned; a double click opens the capture in the editor.
TEST_P(HistoryPanelProcess, ShowCopyHideAndOpen) {
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    ASSERT_FALSE(captureToCard().isEmpty()) << logText(home).toStdString();
    ASSERT_EQ(captureToCard().size(), 2) << logText(home).toStdString();

    ASSERT_TRUE(toggle(1));
    ASSERT_TRUE(waitShown()) << logText(home).toStdString();
    const QString id = *panelWindow();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(waitUntil([&] { return geometryOf(id).top() == available.top() + 20; }, 3000));
    const QRect panel = geometryOf(id);
    EXPECT_EQ(panel.size(), QSize(920, 316));
    EXPECT_EQ(panel.center().x(), available.center().x());
    EXPECT_TRUE(waitUntil([&] { return run(QStringLiteral("xdotool"), {"getwindowfocus"}) == id; }, 3000));
    // What a person sees of it, kept for looking at.
    // The thumbnails load off the main thread: the screen once it has stopped changing.
    ViewRendering::saveArtifact(
        settledScreen(panel.adjusted(-20, -20, 20, 20)),
        QStringLiteral("history-panel-on-screen-%1").arg(GetParam() ? "composited" : "plain"));

    // Ctrl+C: the newest capture, as another application reads it.
    key(QStringLiteral("ctrl+c"));
    ASSERT_TRUE(waitLog(QStringLiteral("History copied selection to clipboard")))
        << logText(home).toStdString();
    const QImage newest(QDir(home.filePath(QStringLiteral("Out"))).filePath(savedCaptures().last()));
    ASSERT_FALSE(newest.isNull());
    EXPECT_TRUE(samePixels(clipboardImage(), newest));

    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitHidden());

    // The route twice: shown, then hidden.
    ASSERT_TRUE(toggle(2));
    ASSERT_TRUE(waitShown());
    ASSERT_TRUE(toggle(3));
    ASSERT_TRUE(waitHidden());

    // A click on another window hides it, unless Ctrl+P pinned it.
    OtherWindow other;
    other.setGeometry(available.left(), available.bottom() - 200, 300, 200);
    ASSERT_TRUE(showActive(other));
    const QPoint elsewhere = other.geometry().center();
    ASSERT_TRUE(toggle(4));
    ASSERT_TRUE(waitShown());
    ASSERT_TRUE(waitUntil([&] { return panelFocused(); }, 3000));
    key(QStringLiteral("ctrl+p"));
    ASSERT_TRUE(waitLog(QStringLiteral("Floating history pinned")));
    clickAt(elsewhere);
    ASSERT_TRUE(waitServing(
        app, [&] { return other.isActiveWindow(); }, 5000));
    ASSERT_TRUE(panelWindow().has_value()) << "pinned\n" << logText(home).toStdString();
    ASSERT_TRUE(focusPanel()) << logText(home).toStdString();
    key(QStringLiteral("ctrl+p"));
    ASSERT_TRUE(waitLog(QStringLiteral("Floating history unpinned"))) << logText(home).toStdString();
    clickAt(elsewhere);
    EXPECT_TRUE(waitServing(
        app, [&] { return !panelWindow().has_value(); }, 5000));

    // A double click on the older card hides the panel and opens that capture in the editor.
    ASSERT_TRUE(toggle(5));
    ASSERT_TRUE(waitShown());
    const QPoint older = card(geometryOf(*panelWindow()), 1, 2);
    xtestDoubleClickAt(older.x(), older.y());
    ASSERT_TRUE(waitLog(QStringLiteral("History opening screenshot through quick access")))
        << logText(home).toStdString();
    EXPECT_TRUE(waitHidden());
    const QString olderName = savedCaptures().first();
    EXPECT_TRUE(logText(home).contains(
        QStringLiteral("History opening screenshot through quick access {fileName=") + olderName));
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(olderName).size() == 1; }, 10000));
}

// The context menu's Delete asks first, then the file is in the Trash and its card is gone; a
// Trash that refuses keeps the file and its record and says so.
TEST_P(HistoryPanelProcess, ContextMenuDeleteAsksAndTrashes) {
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    ASSERT_EQ(captureToCard().size(), 1);
    ASSERT_EQ(captureToCard().size(), 2);
    const QStringList names = savedCaptures();
    const auto deleteNewestFromMenu = [&](int presented) {
        ASSERT_TRUE(toggle(presented));
        ASSERT_TRUE(waitShown());
        const std::optional<QString> panel = panelWindow();
        ASSERT_TRUE(panel);
        const QPoint newest = card(geometryOf(*panel), 0, presented == 1 ? 2 : 1);
        xdotool({"mousemove", "--sync", QString::number(newest.x()), QString::number(newest.y())});
        xdotool({"click", "3"});
        // The menu opens within the interaction the log names, and takes every key that comes
        // after: Qt hands a key to the open popup whichever of our windows the server sent it to.
        EXPECT_TRUE(waitLog(QStringLiteral("Floating history modal interaction began"), presented * 2 - 1));
        key(QStringLiteral("Up"));
        key(QStringLiteral("Return"));
        // One card's question names its file.
        EXPECT_TRUE(waitUntil(
            [&] {
                return std::ranges::any_of(names, [](const QString& name) {
                    return !visibleWindows(QStringLiteral("Delete \"%1\"?").arg(name)).isEmpty();
                });
            },
            10000))
            << "it asks";
        key(QStringLiteral("Return"));
    };

    deleteNewestFromMenu(1);
    ASSERT_TRUE(
        waitLog(QStringLiteral("History records deleted {failedCount=0, fileCount=1, recordCount=1}")))
        << logText(home).toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Trash/files/")) + names.last()));
    EXPECT_FALSE(QFileInfo::exists(QDir(home.filePath(QStringLiteral("Out"))).filePath(names.last())));
    EXPECT_TRUE(waitUntil([&] { return accessibleExtents(app.processId(), names.last()).isEmpty(); }, 5000))
        << "its card is gone";
    EXPECT_FALSE(accessibleExtents(app.processId(), names.first()).isEmpty());
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitHidden());

    // A Trash that cannot be made: the file, its record, card and thumbnail stay, and an error says so.
    const int thumbnails = thumbnailCount();
    EXPECT_GE(thumbnails, 1);
    QDir(home.filePath(QStringLiteral(".local/share/Trash"))).removeRecursively();
    QFile blocker(home.filePath(QStringLiteral(".local/share/Trash")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    deleteNewestFromMenu(2);
    ASSERT_TRUE(waitLog(QStringLiteral("History file could not be moved to the Trash")))
        << logText(home).toStdString();
    EXPECT_TRUE(
        waitLog(QStringLiteral("History records deleted {failedCount=1, fileCount=0, recordCount=0}")));
    EXPECT_TRUE(waitUntil(
        [&] {
            return !accessibleExtents(app.processId(), L10n::PreferencesHistory::trashFailed(names.first()))
                        .isEmpty();
        },
        5000))
        << "the error names the file";
    EXPECT_TRUE(QFileInfo::exists(QDir(home.filePath(QStringLiteral("Out"))).filePath(names.first())));
    EXPECT_EQ(thumbnailCount(), thumbnails);
    // Shown anew, the strip still holds its card. (The panel may have closed as the question's
    // window went.)
    if (panelWindow()) {
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(waitHidden());
    }
    ASSERT_TRUE(toggle(3));
    ASSERT_TRUE(waitShown());
    EXPECT_TRUE(waitUntil([&] { return !accessibleExtents(app.processId(), names.first()).isEmpty(); }, 5000))
        << "its card stays";
}

// Three captures; the history route and Ctrl+E: the grid, 1040×680 times its scale; Ctrl+A selects
// the three, Delete asks and Return confirms: the files are in the Trash and the grid says so; a
// search matching nothing says so too, and its clear button empties it.
TEST_P(HistoryPanelProcess, ExpandedGridSelectsDeletesAndSearches) {
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(captureToCard().size(), i) << logText(home).toStdString();
    const QStringList names = savedCaptures();
    ASSERT_EQ(names.size(), 3);
    const auto showing = [&](const QString& name) {
        return waitUntil([&] { return !accessibleExtents(app.processId(), name).isEmpty(); }, 10000);
    };

    ASSERT_TRUE(toggle(1));
    ASSERT_TRUE(waitShown()) << logText(home).toStdString();
    const QString id = *panelWindow();
    ASSERT_TRUE(waitUntil([&] { return run(QStringLiteral("xdotool"), {"getwindowfocus"}) == id; }, 3000));
    key(QStringLiteral("ctrl+e"));
    ASSERT_TRUE(waitLog(QStringLiteral("Floating history expanded"))) << logText(home).toStdString();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSizeF expected =
        HistoryFloatingLayout::panelSize(1.0, HistoryFloatingPresentationMode::expanded, QRectF(available));
    const QSize size(int(std::lround(expected.width())), int(std::lround(expected.height())));
    ASSERT_TRUE(waitUntil([&] { return geometryOf(id).size() == size; }, 5000)) << geometryOf(id).width();
    const double scale = size.width() / 1040.0;
    ASSERT_TRUE(showing(QStringLiteral("Search captures")));
    const QRect panel = geometryOf(id);
    (void)showing(names.first()); // the cards, named by their files, follow the placeholders
    ViewRendering::saveArtifact(
        QGuiApplication::primaryScreen()
            ->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height())
            .toImage(),
        QStringLiteral("history-expanded-on-screen-%1").arg(GetParam() ? "composited" : "plain"));

    // A search that leaves one card, then its clearing: the cards that come back show their own
    // records. The field made room for its clear button just past it.
    const auto searchField = [&] {
        const QList<QRect> field = accessibleExtents(app.processId(), QStringLiteral("Search captures"));
        return field.isEmpty() ? QRect() : field.first();
    };
    const auto clearSearch = [&] {
        const QRect field = searchField();
        clickAt(QPoint(field.right() + int(std::lround(13.5 * scale)), field.center().y()));
    };
    const auto hidden = [&](const QString& name) {
        return waitUntil([&] { return accessibleExtents(app.processId(), name).isEmpty(); }, 10000);
    };
    ASSERT_FALSE(searchField().isNull());
    clickAt(searchField().center());
    xdotool({"type", "--delay", "40", names.at(1)});
    EXPECT_TRUE(hidden(names.first()));
    EXPECT_TRUE(hidden(names.last()));
    EXPECT_TRUE(showing(names.at(1)));
    clearSearch();
    for (const QString& name : names)
        EXPECT_TRUE(showing(name)) << name.toStdString();
    // A click on a card takes the keys from the field.
    const QList<QRect> firstCard = accessibleExtents(app.processId(), names.first());
    ASSERT_FALSE(firstCard.isEmpty());
    clickAt(firstCard.first().center());

    // NumLock, on at most desktops, is no modifier the user holds: the panel's keys still act.
    key(QStringLiteral("Num_Lock"));
    key(QStringLiteral("ctrl+a"));
    EXPECT_TRUE(showing(QStringLiteral("3 selected")));
    key(QStringLiteral("Delete"));
    ASSERT_TRUE(waitUntil(
        [&] { return !visibleWindows(QStringLiteral("Delete Selected Captures?")).isEmpty(); }, 10000))
        << "it asks";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(
        waitLog(QStringLiteral("History records deleted {failedCount=0, fileCount=3, recordCount=3}")))
        << logText(home).toStdString();
    key(QStringLiteral("Num_Lock"));
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Trash/files/")) + name))
            << name.toStdString();
    EXPECT_TRUE(showing(QStringLiteral("No captures yet")));
    ASSERT_TRUE(panelWindow().has_value()) << "the panel stays open after the question";

    // The search field takes the keys only once clicked.
    ASSERT_FALSE(searchField().isNull());
    clickAt(searchField().center());
    xdotool({"type", "--delay", "40", "zzz"});
    EXPECT_TRUE(showing(QStringLiteral("No matches found")));
    clearSearch();
    EXPECT_TRUE(showing(QStringLiteral("No captures yet")));
    EXPECT_TRUE(accessibleExtents(app.processId(), QStringLiteral("No matches found")).isEmpty());
}

// Five captures overflow the strip. Opened, the panel selects the newest card, the first of the
// strip, and shows it whole: a reveal run before the strip had its width would have scrolled it
// half out of the row for good.
TEST_P(HistoryPanelProcess, OpensWithItsNewestCardSelectedAndWholeInTheStrip) {
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(captureToCard().size(), i) << logText(home).toStdString();
    ASSERT_TRUE(toggle(1));
    ASSERT_TRUE(waitShown()) << logText(home).toStdString();
    const QString id = *panelWindow();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(waitUntil([&] { return geometryOf(id).top() == available.top() + 20; }, 3000));
    const QRect panel = geometryOf(id);
    const QStringList names = savedCaptures();
    ASSERT_EQ(names.size(), 5);
    // The cards in the order of the strip, as the accessibility bus places them on the screen.
    QList<QRect> cards;
    ASSERT_TRUE(waitUntil(
        [&] {
            cards.clear();
            for (qsizetype i = names.size(); i-- > 0;)
                cards << accessibleExtents(app.processId(), names[i]).value(0);
            return std::none_of(cards.begin(), cards.end(), [](const QRect& r) { return r.isEmpty(); });
        },
        5000))
        << "cards not all on the accessibility bus";
    const auto describe = [&] {
        QStringList out{QStringLiteral("panel %1,%2 %3x%4")
                            .arg(panel.x())
                            .arg(panel.y())
                            .arg(panel.width())
                            .arg(panel.height())};
        for (const QRect& r : cards)
            out << QStringLiteral("%1..%2").arg(r.left()).arg(r.right());
        return out.join(QStringLiteral(", ")).toStdString();
    };
    // The strip begins with the newest card and scrolls to the right from there.
    for (qsizetype i = 1; i < cards.size(); ++i)
        EXPECT_GT(cards[i].left(), cards[i - 1].left()) << describe();
    // Whole inside the strip's 22-point insets.
    EXPECT_GE(cards[0].left(), panel.left() + 22 - kCardBleed) << describe();
    EXPECT_LE(cards[0].right(), panel.right() - 22 + kCardBleed) << describe();
    // Ctrl+C copies the selected card: the newest.
    key(QStringLiteral("ctrl+c"));
    ASSERT_TRUE(waitLog(QStringLiteral("History copied selection to clipboard")))
        << logText(home).toStdString();
    EXPECT_TRUE(samePixels(clipboardImage(),
                           QImage(QDir(home.filePath(QStringLiteral("Out"))).filePath(names.last()))));
}

// A card dragged down out of the strip onto another application's window delivers its file.
TEST_P(HistoryPanelProcess, CardDraggedOntoAnotherApplicationDeliversItsFile) {
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    ASSERT_EQ(captureToCard().size(), 1) << logText(home).toStdString();
    const QString drops = home.filePath(QStringLiteral("drops"));
    QDir().mkpath(drops);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    TestWindowProcess::Options o;
    o.windowClass = QStringLiteral("ZrDropTarget");
    o.title = QStringLiteral("drop-target");
    o.geometry = QRect(available.center().x() - 200, available.top() + 420, 400, 260);
    o.dropTarget = drops;
    TestWindowProcess target(o);
    ASSERT_TRUE(target.waitUntilShown());

    ASSERT_TRUE(toggle(1));
    ASSERT_TRUE(waitShown()) << logText(home).toStdString();
    const QRect panel = geometryOf(*panelWindow());
    ASSERT_LT(panel.bottom(), o.geometry.top()) << "the target lies below the panel";
    QTest::qWait(400); // the thumbnail, the drag's picture, loads off the main thread
    // Along the strip a drag scrolls it; across it the file leaves.
    drag(card(panel, 0, 1), o.geometry.center());
    ASSERT_TRUE(waitUntil([&] { return !target.dropped().isEmpty(); }, 10000)) << logText(home).toStdString();
    const QString dropped = target.dropped().first();
    ASSERT_FALSE(dropped.isEmpty()) << "the drop named a file";
    EXPECT_EQ(QFileInfo(dropped).fileName(), savedCaptures().first());
    EXPECT_EQ(hashOf(dropped),
              hashOf(QDir(home.filePath(QStringLiteral("Out"))).filePath(savedCaptures().first())));
}

// Pinned, the panel stays while Escape is typed into another application; Escape in the panel
// still closes it.
TEST_P(HistoryPanelProcess, EscapeInAnotherApplicationLeavesItPinned) {
    writeDefaults();
    ASSERT_TRUE(start()) << logText(home).toStdString();
    ASSERT_EQ(captureToCard().size(), 1) << logText(home).toStdString();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    OtherWindow other;
    other.setGeometry(available.left(), available.bottom() - 200, 300, 200);
    ASSERT_TRUE(showActive(other));

    ASSERT_TRUE(toggle(1));
    ASSERT_TRUE(waitShown());
    ASSERT_TRUE(waitUntil([&] { return panelFocused(); }, 3000));
    key(QStringLiteral("ctrl+p"));
    ASSERT_TRUE(waitLog(QStringLiteral("Floating history pinned")));
    clickAt(other.geometry().center());
    ASSERT_TRUE(waitServing(
        app, [&] { return other.isActiveWindow(); }, 5000));
    key(QStringLiteral("Escape"));
    QTest::qWait(600); // the monitor's answer is queued; nothing of an ignored key reaches the log
    ASSERT_TRUE(panelWindow().has_value()) << "pinned\n" << logText(home).toStdString();
    EXPECT_FALSE(logText(home).contains(QStringLiteral("Floating history hidden")));

    ASSERT_TRUE(focusPanel()) << logText(home).toStdString();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitHidden());
    EXPECT_TRUE(waitLog(QStringLiteral("Floating history hidden")));
}

INSTANTIATE_TEST_SUITE_P(Compositing, HistoryPanelProcess, ::testing::Bool());
