#include "Services/Capture/SmartElement/SmartElementWindowOwnerResolver.h"

#include <gtest/gtest.h>

namespace {

struct ListedWindows : SmartElementWindowListSource {
    std::vector<SmartElementWindowEntry> entries;
    std::vector<SmartElementWindowEntry> copyOnScreenWindowInfo() override { return entries; }
};

SmartElementWindowEntry entry(quint32 number, qint32 pid, QRectF bounds, int layer = 0) {
    return {number, pid, layer, bounds};
}

} // namespace

TEST(SmartElementWindowOwnerResolver, FrontmostOrdinaryWindowOfAnotherProcess) {
    ListedWindows list;
    const qint32 own = 42;
    // Front to back, y down over a primary display 1000 points high.
    list.entries = {
        entry(1, own, {0, 0, 1000, 1000}),              // our overlay covers everything
        entry(2, 7, {100, 100, 50, 50}, 3),             // a menu: not an ordinary window
        entry(3, 8, {100, 100, 0, 50}),                 // zero-sized
        SmartElementWindowEntry{4, 9, 0, std::nullopt}, // bounds unreadable
        entry(5, 10, {100, 100, 200, 100}),             // y up: (100, 800, 200, 100)
        entry(6, 11, {-300, 1000, 300, 200}),           // a display left of and below the primary
        entry(7, 12, {0, 0, 1000, 1000}),
    };
    SmartElementWindowOwnerResolver resolver(list, own, [] { return 1000.0; });
    struct Case {
        QPointF point;
        std::optional<qint32> pid;
    };
    for (const Case& c : std::vector<Case>{
             {{150, 850}, 10},
             {{299.9, 899.9}, 10},
             {{300, 850}, 12},   // the maximum x edge lies outside window 5
             {{150, 900}, 12},   // and so does the maximum y edge
             {{-100, -100}, 11}, // negative coordinates still match
             {{5000, 5000}, std::nullopt},
         }) {
        const auto owner = resolver.resolveOwner(c.point);
        EXPECT_EQ(owner ? std::optional<qint32>(owner->pid) : std::nullopt, c.pid)
            << c.point.x() << "," << c.point.y();
    }
    SmartElementWindowOwnerResolver withoutOwnID(list, std::nullopt, [] { return 1000.0; });
    EXPECT_EQ(withoutOwnID.resolveOwner(QPointF(150, 850))->pid, own) << "without our id our windows count";
    list.entries.clear();
    EXPECT_FALSE(resolver.resolveOwner(QPointF(150, 850)));
}
