#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"
#include "support/X11WindowSearch.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

using WindowHiding::Hold;
using WindowHiding::Reason;

namespace {

std::unique_ptr<QWidget> shownWindow(QRect frame, Qt::WindowFlags flags = {}) {
    auto w = std::make_unique<QWidget>(nullptr, flags);
    w->setGeometry(frame);
    w->show();
    return w;
}

std::string describe(const std::optional<X11WindowPlacement>& p) {
    if (!p)
        return "nowhere";
    std::ostringstream text;
    text << "client " << p->client.x << "," << p->client.y << " " << p->client.width << "x"
         << p->client.height << ", frame " << p->frame.x << "," << p->frame.y << " " << p->frame.width << "x"
         << p->frame.height;
    return text.str();
}

bool viewable(QWidget* w) {
    const auto shown = WindowSystem::viewableRootGeometries({w});
    return !shown.empty() && shown.front().has_value();
}

} // namespace

// A window two holds keep hidden comes back only when the second goes, once, in the order taken;
// a hold that goes without a word lets go too.
TEST(WindowHiding, NestedHoldsShowAWindowOnceTheLastOfThemGoes) {
    auto first = shownWindow(QRect(100, 100, 200, 150));
    auto second = shownWindow(QRect(350, 100, 200, 150));
    auto third = shownWindow(QRect(600, 100, 200, 150));
    Hold outer(Reason::capture);
    outer.hide({second.get(), first.get()});
    {
        Hold inner(Reason::capture);
        inner.hide({first.get(), third.get()});
        EXPECT_EQ(inner.windows(), (QList<QWidget*>{first.get(), third.get()}));
        EXPECT_TRUE(inner.release().contains(third.get()));
        EXPECT_TRUE(third->isVisible());
        EXPECT_FALSE(first->isVisible()) << "still held by the outer hold";
        EXPECT_TRUE(WindowHiding::isHeld(first.get()));
        inner.hide({third.get()}); // a released hold may hide again; its end lets go
    }
    EXPECT_TRUE(third->isVisible());
    EXPECT_FALSE(WindowHiding::isHeld(third.get()));
    EXPECT_EQ(outer.release(), (QList<QWidget*>{second.get(), first.get()}));
    for (QWidget* w : {first.get(), second.get(), third.get()}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(WindowHiding::isHeld(w));
    }
    EXPECT_TRUE(outer.release().isEmpty());
    EXPECT_TRUE(first->isVisible());
}

// What becomes of a held window at its hold's end after what was done to it meanwhile: one closed
// stays closed, one the person showed is theirs (left as it is then), one held again comes back.
TEST(WindowHiding, AWindowShownOrClosedMeanwhileIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(QWidget&)> meanwhile;
        bool heldAfter;
        bool shownAtTheEnd;
    };
    const Case cases[] = {
        {"untouched", [](QWidget&) {}, true, true},
        {"closed while hidden", [](QWidget& w) { w.close(); }, false, false},
        {"shown by the person", [](QWidget& w) { w.show(); }, false, true},
        {"shown, then closed", [](QWidget& w) { w.show(), w.close(); }, false, false},
        {"shown, then hidden", [](QWidget& w) { w.show(), w.hide(); }, false, false},
        {"shown, then held again",
         [](QWidget& w) {
             w.show();
             EXPECT_TRUE(WindowHiding::holdAgain(&w));
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = shownWindow(QRect(200, 200, 300, 200));
        auto other = shownWindow(QRect(600, 200, 200, 200));
        Hold hold(Reason::capture);
        hold.hide({w.get(), other.get()});
        ASSERT_FALSE(w->isVisible());
        c.meanwhile(*w);
        EXPECT_EQ(WindowHiding::isHeld(w.get()), c.heldAfter);
        EXPECT_EQ(hold.windows().contains(w.get()), c.heldAfter);
        const QList<QWidget*> shown = hold.release();
        EXPECT_EQ(w->isVisible(), c.shownAtTheEnd);
        EXPECT_EQ(shown.contains(w.get()), c.heldAfter);
        EXPECT_TRUE(other->isVisible());
        EXPECT_FALSE(WindowHiding::isHeld(w.get()));
        EXPECT_FALSE(WindowHiding::holdAgain(w.get())) << "no hold is left to hide it";
    }
}

// A window deleted while held is simply gone from its hold.
TEST(WindowHiding, AWindowDeletedWhileHeldIsForgotten) {
    auto kept = shownWindow(QRect(100, 100, 200, 150));
    auto deleted = shownWindow(QRect(400, 100, 200, 150));
    Hold hold(Reason::capture);
    hold.hide({deleted.get(), kept.get()});
    deleted.reset();
    EXPECT_EQ(hold.windows(), QList<QWidget*>{kept.get()});
    EXPECT_EQ(hold.release(), QList<QWidget*>{kept.get()});
    EXPECT_TRUE(kept->isVisible());
}

// Held for a question, an override-redirect overlay leaves the screen while the toolkit still counts
// it shown, covers nothing meanwhile, and maps again at the end; a managed window is left alone.
TEST(WindowHiding, AnOverlayHeldForAQuestionLeavesTheScreenAndCoversNothing) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto beneath = shownWindow(QRect(200, 200, 300, 200));
    auto overlay = shownWindow(screen, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                           Qt::WindowStaysOnTopHint);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(beneath.get()));
    EXPECT_TRUE(WindowSystem::isCoveredByOverlays(beneath.get()));

    Hold hold(Reason::question);
    hold.hide({overlay.get(), beneath.get()});
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(WindowHiding::isHeld(overlay.get()));
    EXPECT_TRUE(waitUntil([&] { return !viewable(overlay.get()); }, 3000)) << "the overlay stayed mapped";
    EXPECT_TRUE(viewable(beneath.get())) << "the managed window was unmapped";
    EXPECT_FALSE(WindowSystem::isCoveredByOverlays(beneath.get()));

    EXPECT_TRUE(hold.release().isEmpty()) << "the toolkit showed nothing again";
    EXPECT_TRUE(waitUntil([&] { return viewable(overlay.get()); }, 3000)) << "the overlay stayed away";
    EXPECT_TRUE(WindowSystem::isCoveredByOverlays(beneath.get()));
}

// A window a hold hid comes back where the X server showed it, its frame and its client, its size
// and its state kept, by every road that shows it back: holds one after another (captures in a
// row), nested ones, and a show-back of its own meanwhile (a quit asking an editor a capture hid)
// that is held again on Cancel. Mutter and metacity leave a withdrawn client at its frame's
// corner, where the toolkit would map it again.
TEST(WindowHiding, AHiddenWindowComesBackWhereItWas) {
    WindowSystem::trustOnlyTheServersWindowPositions();
    struct Kind {
        const char* name;
        Qt::WindowFlags flags;
        bool maximised;
    };
    const Kind kinds[] = {
        {"ordinary", {}, false},
        {"kept above", Qt::WindowStaysOnTopHint, false},
        {"maximised", {}, true},
    };
    struct Road {
        const char* name;
        // Told whether the window is back where it was when it shows meanwhile.
        std::function<void(QWidget&, const std::function<bool()>& inPlace)> holdAndShowBack;
    };
    const auto unmapped = [](QWidget& w) {
        EXPECT_TRUE(waitUntil([&] { return !viewable(&w); }, 3000)) << "still shown";
    };
    const Road roads[] = {
        {"three holds in a row",
         [&](QWidget& w, const std::function<bool()>& inPlace) {
             for (int turn = 0; turn < 3; ++turn) {
                 Hold hold(Reason::capture);
                 hold.hide({&w});
                 unmapped(w);
                 hold.release();
                 EXPECT_TRUE(inPlace()) << "turn " << turn;
             }
         }},
        {"nested holds",
         [&](QWidget& w, const std::function<bool()>&) {
             Hold outer(Reason::capture);
             outer.hide({&w});
             unmapped(w);
             {
                 Hold inner(Reason::capture);
                 inner.hide({&w});
             }
             outer.release();
         }},
        {"shown back meanwhile, held again, then released",
         [&](QWidget& w, const std::function<bool()>& inPlace) {
             Hold hold(Reason::capture);
             hold.hide({&w});
             unmapped(w);
             WindowSystem::showActivated(&w);
             EXPECT_TRUE(inPlace()) << "shown back elsewhere";
             EXPECT_TRUE(WindowHiding::holdAgain(&w));
             unmapped(w);
             hold.release();
         }},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Kind& kind : kinds)
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(kind.name) + ", " + road.name);
            auto w = std::make_unique<QWidget>(nullptr, kind.flags);
            w->setGeometry(QRect(screen.topLeft() + QPoint(180, 160), QSize(420, 300)));
            if (kind.maximised)
                w->showMaximized();
            else
                w->show();
            // Framed, placed and in its state: it holds still. A loaded machine's manager may take
            // seconds to map the first window.
            ASSERT_TRUE(
                waitUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }, 10000));
            std::optional<X11WindowPlacement> before;
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto now = windowPlacement(w->winId());
                    const bool still = now && before && now->client == before->client &&
                                       now->frame == before->frame && now->managed();
                    before = now;
                    return still && (!kind.maximised || w->isMaximized()) &&
                           (!kind.flags || WindowSystem::isKeptAbove(w.get()));
                },
                10000))
                << describe(before);
            std::optional<X11WindowPlacement> after;
            const auto inPlace = [&] {
                const bool back = waitUntil(
                    [&] {
                        after = windowPlacement(w->winId());
                        return viewable(w.get()) && after && after->client == before->client &&
                               after->frame == before->frame && after->managed();
                    },
                    3000);
                if (!back)
                    ADD_FAILURE() << "was at " << describe(before) << ", now at " << describe(after);
                return back;
            };
            road.holdAndShowBack(*w, inPlace);
            EXPECT_TRUE(inPlace());
            EXPECT_TRUE(waitUntil([&] { return w->isMaximized() == kind.maximised; }, 3000))
                << (kind.maximised ? "no longer maximised" : "maximised");
            if (kind.flags) {
                EXPECT_TRUE(waitUntil([&] { return WindowSystem::isKeptAbove(w.get()); }, 3000))
                    << "no longer kept above";
            }
        }
}
