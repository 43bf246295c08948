#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"

#include <QObject>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using WindowSystem::MapTurn;

// One wait for a window's map: a call asked for the map's own exposure comes in it, before one
// asked for after the events read with it; a call whose context went first never comes; on a
// window mapped already the first comes at once and the second from the event loop.
TEST(WhenMapped, CallsInTheTurnAskedAndNeverForAContextGone) {
    QWidget window;
    window.resize(240, 160);
    window.winId();
    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    ASSERT_FALSE(handle->isExposed());
    std::vector<std::string> calls;
    const auto ask = [&](const char* name, QObject* context, MapTurn turn) {
        WindowSystem::whenMapped(
            handle, [&calls, name] { calls.emplace_back(name); }, context, turn);
    };
    auto context = std::make_unique<QObject>();
    ask("after", nullptr, MapTurn::afterItsEvents);
    ask("in its exposure", nullptr, MapTurn::inItsExposure);
    ask("context gone", context.get(), MapTurn::afterItsEvents);
    context.reset();
    EXPECT_TRUE(calls.empty()) << "called before the map";

    window.show();
    ASSERT_TRUE(waitUntil([&] { return calls.size() >= 2; }, 5000)) << "never called once mapped";
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"in its exposure", "after"}));

    calls.clear();
    ask("after", nullptr, MapTurn::afterItsEvents);
    ask("in its exposure", nullptr, MapTurn::inItsExposure);
    EXPECT_EQ(calls, std::vector<std::string>{"in its exposure"}) << "mapped already: at once";
    EXPECT_TRUE(waitUntil([&] { return calls.size() == 2; }, 2000)) << "mapped already: from the event loop";
}
