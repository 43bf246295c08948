#include "App/TrayHostStandIn.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The stand-in over a scripted desktop: whether a tray host is there, and ordinary windows that
// count while shown. Nothing is waited for (a wait of 0).
struct Desktop {
    bool trayHost = false;
    std::vector<std::unique_ptr<QWidget>> windows;
    int standIns = 0;
    QPointer<TrayHostStandIn> standIn;
    RecordingLogger logger;

    ~Desktop() { delete standIn; }
    QWidget& open() {
        auto& w = windows.emplace_back(std::make_unique<QWidget>());
        w->resize(200, 100);
        w->show();
        return *w;
    }
    void start() {
        standIn = new TrayHostStandIn(
            {[this] { return trayHost; },
             [this] { return std::ranges::any_of(windows, [](const auto& w) { return w->isVisible(); }); },
             [this] { ++standIns; }},
            0, nullptr);
    }
    // Until the stand-in has decided what to do now: stood in, or put it off.
    void settle() {
        waitUntil(
            [&] {
                return !standIn ||
                       logger.contains("No tray host; the settings window stands in once our windows close");
            },
            3000);
        QCoreApplication::processEvents();
    }
    bool done() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return standIn.isNull();
    }
};

TEST(TrayHostStandIn, TheSettingsWindowStandsInOnceNoWindowOfOursIsOpen) {
    // Nothing open when the host's time is up: at once, said once.
    {
        Desktop d;
        d.start();
        d.settle();
        EXPECT_EQ(d.standIns, 1);
        EXPECT_EQ(d.logger.entries("No tray host; the settings window stands in").size(), 1u);
        EXPECT_TRUE(d.done());
    }
    // The onboarding open then, the campaign beside it: once the last of them has closed, and
    // not again when a window opened later closes.
    {
        Desktop d;
        QWidget& onboarding = d.open();
        QWidget& campaign = d.open();
        d.start();
        d.settle();
        EXPECT_EQ(d.standIns, 0);
        onboarding.hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.standIns, 0) << "a window of ours is still open";
        campaign.close();
        EXPECT_TRUE(waitUntil([&] { return d.standIns == 1; }, 3000));
        EXPECT_TRUE(d.done());
        d.open().close();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.standIns, 1);
    }
    // A window that closes as another opens in its place, in one turn: the stand-in waits on.
    {
        Desktop d;
        QWidget& first = d.open();
        d.start();
        d.settle();
        first.hide();
        d.open();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.standIns, 0);
        EXPECT_FALSE(d.done());
    }
}

TEST(TrayHostStandIn, AHostThatComesFirstTakesTheIconAndNothingStandsIn) {
    // There from the first look.
    {
        Desktop d;
        d.trayHost = true;
        d.start();
        EXPECT_TRUE(waitUntil([&] { return d.done(); }, 3000));
        EXPECT_EQ(d.standIns, 0);
    }
    // Come while a window of ours was open.
    {
        Desktop d;
        QWidget& onboarding = d.open();
        d.start();
        d.settle();
        d.trayHost = true;
        onboarding.close();
        EXPECT_TRUE(waitUntil([&] { return d.done(); }, 3000));
        EXPECT_EQ(d.standIns, 0);
    }
}

} // namespace
