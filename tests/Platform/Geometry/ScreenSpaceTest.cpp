#include "Platform/Geometry/ScreenSpace.h"

#include <gtest/gtest.h>

namespace {

struct Layout {
    const char* name;
    QRect primary;       // in root coordinates
    QList<QRect> others; // further monitors, in root coordinates
};

class ScreenSpaceLayouts : public ::testing::TestWithParam<Layout> {};

// The primary first, then the others.
QList<QRect> monitorsOf(const Layout& layout) {
    QList<QRect> monitors = layout.others;
    monitors.prepend(layout.primary);
    return monitors;
}

TEST_P(ScreenSpaceLayouts, RectsAndPointsRoundTripOnEveryMonitor) {
    const Layout layout = GetParam();
    const ScreenSpace space(layout.primary);
    for (const QRect& m : monitorsOf(layout)) {
        const QRectF inner(m.x() + 10.5, m.y() + 20.25, 100, 50);
        const QRectF global = space.fromRoot(inner);
        EXPECT_EQ(space.toRoot(global), inner) << layout.name;
        const QPointF p(m.x() + 3, m.bottom());
        EXPECT_EQ(space.toRoot(space.fromRoot(p)), p) << layout.name;
    }
}

// A pointer on any pixel of a monitor, its edge rows and columns included, belongs to that monitor
// and to no other: the top row of one is not the bottom edge of the monitor above it.
TEST_P(ScreenSpaceLayouts, EveryPixelsPointerIsHeldByItsOwnMonitorOnly) {
    const Layout layout = GetParam();
    const ScreenSpace space(layout.primary);
    const QList<QRect> monitors = monitorsOf(layout);
    for (const QRect& m : monitors) {
        for (const QPoint pixel : {m.topLeft(), m.topRight(), m.bottomLeft(), m.bottomRight(), m.center(),
                                   QPoint(m.center().x(), m.top()), QPoint(m.left(), m.center().y())}) {
            const QPointF global = space.fromRoot(QPointF(pixel));
            for (const QRect& other : monitors)
                EXPECT_EQ(ScreenSpace::holdsPointer(space.fromRoot(QRectF(other)), global), other == m)
                    << layout.name << " pixel " << pixel.x() << "," << pixel.y();
        }
        EXPECT_FALSE(ScreenSpace::holdsPointer(space.fromRoot(QRectF(m)),
                                               space.fromRoot(QPointF(m.x() + m.width(), m.y()))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, ScreenSpaceLayouts,
    ::testing::Values(Layout{"single", QRect(0, 0, 1920, 1080), {}},
                      Layout{"second right, taller", QRect(0, 0, 1920, 1080), {QRect(1920, 0, 2560, 1440)}},
                      Layout{"primary not at root origin",
                             QRect(1280, 400, 1920, 1080),
                             {QRect(0, 0, 1280, 1024), QRect(3200, 0, 1080, 1920)}},
                      Layout{
                          "monitor above primary", QRect(0, 1200, 1920, 1080), {QRect(0, 0, 1920, 1200)}}));

TEST(ScreenSpace, PrimaryFrameIsAtTheOriginOfTheYUpSpace) {
    const ScreenSpace space(QRect(1280, 400, 1920, 1080));
    EXPECT_EQ(space.fromRoot(QRectF(1280, 400, 1920, 1080)), QRectF(0, 0, 1920, 1080));
    // A monitor to the left and above the primary's bottom: positive y is up.
    EXPECT_EQ(space.fromRoot(QRectF(0, 0, 1280, 1024)), QRectF(-1280, 456, 1280, 1024));
    // The top-left pixel row of the primary is at y = height in y-up space.
    EXPECT_EQ(space.fromRoot(QPointF(1280, 400)), QPointF(0, 1080));
}

TEST(ScreenSpace, YUpTransformFlipsContentIntoThePainter) {
    const QTransform t = ScreenSpace::yUpTransform(100);
    EXPECT_EQ(t.map(QPointF(10, 0)), QPointF(10, 100));
    EXPECT_EQ(t.map(QPointF(10, 100)), QPointF(10, 0));
}

} // namespace
