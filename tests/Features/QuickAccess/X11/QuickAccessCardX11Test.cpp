/*
 * Drives real pointer gestures on an X11 display against quick access cards and pinned images, and
 * checks what reaches another window. ShownCard and ShownPin put the widget on screen and wait for
 * it to be exposed, while DropTarget plays the receiving application and records drops and
 * presses. Input comes from xdotool, so it passes through the X server like a user's would and is
 * not posted by Qt. Gesture coordinates are computed from Qt geometry, which is why window
 * placement has to settle before a drag starts.
 */
#include "../QuickAccessFixture.h"
#include "Features/QuickAccess/Components/QuickAccessCardView.h"
#include "Features/QuickAccess/Components/QuickAccessPinDragHandleView.h"
#include "Features/QuickAccess/Components/QuickAccessPinWindow.h"
#include "Features/QuickAccess/Components/QuickAccessPinWindowView.h"
#include "Features/QuickAccess/Managers/QuickAccessPinWindowManager.h"
#include "Features/QuickAccess/Models/QuickAccessPinWindowState.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"
#include "support/X11WidgetPlacement.h"
#include "support/XdotoolGestures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window of our own that takes dropped files and counts presses.
class DropTarget : public QWidget {
public:
    DropTarget() {
        // Without this Qt delivers no drag events to the widget, and the handlers below would not
        // run.
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop target"));
        setAutoFillBackground(true);
    }
    // Filled by dropEvent; a list that is no longer empty tells the tests that the drop has
    // arrived.
    QList<QUrl> dropped;
    QStringList formats;
    int presses = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        // A drag that carries no URLs stays unaccepted on entry, so it cannot end in a drop here.
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        // The mime data is valid only while the event is handled, so both lists are copied out
        // here.
        formats = event->mimeData()->formats();
        dropped = event->mimeData()->urls();
        // Reports a copy back to the drag source whatever action it proposed, so the source has no
        // reason to treat its file as moved away.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The host is declared after the fixture, so it and the card inside it are destroyed while the
// manager the card refers to still exists.
struct ShownCard {
    QuickAccessFixture f;
    QWidget host;
    QuickAccessCardView* card;
    QuickAccessItem item;
    ShownCard() {
        item = f.add(QStringLiteral("drag me.png"), QColor(200, 60, 60));
        host.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        host.setGeometry(700, 200, 220, 152);
        card = new QuickAccessCardView(item, *f.manager, &host);
        card->move(20, 20);
        host.show();
        // An ASSERT returns from its function, which a constructor does not allow, so a window
        // that is not exposed is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    QPoint cardCentre() const { return card->mapToGlobal(card->rect().center()); }
};

// A 400 × 250 capture pinned and fitted to `area`, its drag files under the same folder.
struct ShownPin {
    // `path` is built from `dir`, so `dir` has to come first. Its destructor removes the folder,
    // after the later members are gone.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<QuickAccessPinWindowManager> pins;
    QuickAccessItem item;
    // Stays null when the manager refuses to show the item, so a test must assert on it before
    // use.
    QuickAccessPinWindow* window = nullptr;
    ShownPin(const QString& name, QColor colour, QRectF area) : path(dir.filePath(name)) {
        QImage image(400, 250, QImage::Format_ARGB32);
        image.fill(colour);
        // The item refers to the capture by file URL, so the file is written before the item is
        // made.
        image.save(path);
        // One callback captures `this`, so the fixture must stay at its address for as long as
        // `pins` lives. The area is captured by value.
        pins = std::make_unique<QuickAccessPinWindowManager>(QuickAccessPinWindowManager::Dependencies{
            {}, [this] { return dir.path(); }, [area] { return area; }});
        item = QuickAccessItem::screenshot(QUrl::fromLocalFile(path), image);
        if (pins->show(item, {}))
            window = pins->window(item.id);
        // An exposed window may not have its final position yet, and the tests aim the pointer
        // from that position.
        if (window && QTest::qWaitForWindowExposed(window)) {
            EXPECT_TRUE(waitUntil([&] { return placedWhereQtSees(*window); }));
        }
    }
};

} // namespace

TEST(QuickAccessCardOnX11, DraggingTheCardDeliversItsFileURL) {
    ShownCard shown;
    DropTarget target;
    // Spans x 150 to 449, while the card's host starts at 700, so neither window covers the other.
    target.setGeometry(150, 200, 300, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    ASSERT_TRUE(waitUntil([&] { return placedWhereQtSees(target) && placedWhereQtSees(shown.host); }));

    const QPoint from = shown.cardCentre();
    const QPoint to = target.mapToGlobal(target.rect().center());
    QProcess gesture;
    // This process is both drag source and drop target, so its event loop must keep running while
    // a separate process moves the pointer. The waypoints go 10 and then 60 pixels left before the
    // pointer heads for the target.
    dragInBackground(gesture, from, {from - QPoint(10, 0), from - QPoint(60, 0)}, to);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target.dropped.isEmpty(); }, 15000));
    // Destroying a running QProcess kills its program, so the gesture gets up to 5 s to end by
    // itself.
    gesture.waitForFinished(5000);
    EXPECT_EQ(target.dropped, QList<QUrl>{shown.item.url});
    EXPECT_TRUE(target.formats.contains(QStringLiteral("text/uri-list")));
    // A drop into another window dismisses the card, and the file stays.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.f.manager->items().isEmpty(); }, 3000));
    EXPECT_TRUE(QFile::exists(shown.item.url.toLocalFile()));
}

TEST(QuickAccessCardOnX11, ContextMenuListsTheActionsWithThePointerNearTheEnd) {
    ShownCard shown;
    xdotool(QStringList{"mousemove"} << xdotoolPoint(shown.cardCentre()));
    QTest::qWait(200);
    xdotool({"click", "3"});
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The card opens the menu itself and hands back no pointer, so the menu is looked up
            // among the visible top-level widgets.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                    menu = m;
            return menu != nullptr;
        },
        5000));
    QStringList rows;
    for (QAction* a : menu->actions())
        rows << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(rows, (QStringList{"Copy", "Save", "-", "Close", "Delete", "Annotate", "Upload to Cloud",
                                 "Pin to Screen"}));
    // Where the menu lies once it is placed and shown.
    QAction* under = nullptr;
    // The result is dropped on purpose: `under` keeps the last row seen, so the checks below can
    // tell no row from the wrong row.
    waitUntil([&] {
        under = menu->actionAt(menu->mapFromGlobal(QCursor::pos()));
        return under && under->text() == QStringLiteral("Upload to Cloud");
    });
    ASSERT_TRUE(under);
    EXPECT_EQ(under->text(), QStringLiteral("Upload to Cloud"));
    menu->close();
}

TEST(QuickAccessPinOnX11, LockedPinLetsClicksThroughOutsideItsCornerSquare) {
    // Shown before the pin and given the same rectangle as the pin's area, so there is a window to
    // receive the click behind any point of the pin.
    DropTarget below;
    below.setGeometry(300, 300, 700, 500);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    ShownPin pin(QStringLiteral("pinned.png"), QColor(30, 160, 90), QRectF(300, 300, 700, 500));
    ASSERT_TRUE(pin.window);
    QuickAccessPinWindowManager& pins = *pin.pins;
    const QuickAccessItem& item = pin.item;
    QuickAccessPinWindow* window = pin.window;
    const QRect frame = window->geometry();
    ASSERT_TRUE(below.geometry().contains(frame));

    // Unlocked, the pin takes the click.
    xdotool(QStringList{"mousemove"} << xdotoolPoint(frame.center() + QPoint(0, 40)));
    xdotool({"click", "1"});
    // The absence of a press cannot be waited for, so a fixed pause gives a click that leaked
    // through time to arrive.
    QTest::qWait(300);
    EXPECT_EQ(below.presses, 0);

    window->contentView()->lockButton()->click();
    // Locked, the pin takes input in its corner square alone.
    ASSERT_TRUE(waitUntil([&] {
        const auto input = WindowSystem::inputRegion(window);
        const int side = QuickAccessPinWindow::lockSquareSide;
        return input == QList<QRect>{QRect(window->width() - side, 0, side, side)};
    }));
    // The same point as in the unlocked click, so the lock is the one thing that differs.
    xdotool(QStringList{"mousemove"} << xdotoolPoint(frame.center() + QPoint(0, 40)));
    xdotool({"click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses == 1; }, 3000))
        << "pin " << window->geometry().x() << "," << window->geometry().y() << " visible "
        << window->isVisible() << " pointer " << QCursor::pos().x() << "," << QCursor::pos().y();
    // The press went to the window below, yet the pin still knows that the pointer is over it, so
    // hover cannot depend on receiving mouse events there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pins.state(item.id)->isMouseInside(); }, 2000));

    // A click in the middle of the corner square reaches the lock button, which unlocks.
    const QPoint lock = window->lockButtonScreenRect().center();
    xdotool(QStringList{"mousemove"} << xdotoolPoint(lock));
    xdotool({"click", "1"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pins.state(item.id)->isLocked(); }, 3000));
    EXPECT_EQ(below.presses, 1);
}

// The pin's handle drags a fresh copy of the image out of "PinDrags"; the pin hides for the drag
// and comes back where it was; the copy a drop accepted outlives the pin.
TEST(QuickAccessPinOnX11, HandleDragsACopyThatOutlivesThePin) {
    DropTarget target;
    // Ends at x 399, left of the pin's area that starts at 500, so the pin cannot cover the drop
    // point.
    target.setGeometry(100, 600, 300, 200);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    ShownPin pin(QStringLiteral("pinned shot.png"), QColor(160, 60, 200), QRectF(500, 100, 900, 600));
    ASSERT_TRUE(pin.window);
    QuickAccessPinWindow* window = pin.window;
    const QString& path = pin.path;
    const QRect before = window->geometry();
    QuickAccessPinDragHandleView* handle = window->contentView()->dragHandle();
    // From the frame the window manager placed, which the window's own mapping may not know yet.
    const QPoint from = before.topLeft() + handle->mapTo(window, handle->rect().center());
    const QPoint to = target.mapToGlobal(target.rect().center());

    QProcess gesture;
    dragInBackground(gesture, from, {from + QPoint(-20, 20)}, to);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !target.dropped.isEmpty(); }, 15000));
    gesture.waitForFinished(5000);
    ASSERT_EQ(target.dropped.size(), 1);
    const QString kept = target.dropped.first().toLocalFile();
    // "pinned shot.png" becomes "pinned shot-pinned.png". The space in the name also shows that
    // the URL survives encoding and decoding.
    EXPECT_EQ(kept, QDir(pin.dir.filePath("PinDrags")).filePath("pinned shot-pinned.png"));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(path)); // the pinned capture itself is never handed out
    // The pin returns only after the drag has ended, which may be later than the drop, hence the
    // wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, 3000));
    EXPECT_EQ(window->geometry(), before);

    pin.pins->close(pin.item.id);
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_TRUE(QFile::exists(path));
}
