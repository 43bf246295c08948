/*
 * Checks that a swatch starts a drag once the pointer has moved far enough, and that the drag
 * carries the right colour payload. One widget is reused for all cases: each case attaches a new
 * draggable to it, sends press, moves and release, and reads the text captured by a dragRunner
 * that stands in for the real, blocking drag loop.
 */
#include "Features/Annotate/Components/AnnotateColorDraggable.h"
#include "Shared/Services/ColorDragPayload.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace {

void mouse(QWidget& w, QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(&w, &event);
}

} // namespace

TEST(AnnotateColorDraggable, ASwatchDragsItsColourAndRowPastTheDragDistance) {
    using Role = ColorPaletteRole;
    QWidget swatch;
    swatch.resize(40, 40);
    struct Case {
        const char* what;
        QColor color;
        std::optional<Role> role;
        bool carriesText;
    };
    // An invalid QColor has no text form, yet its drag still has to start. The second case is half
    // transparent, so a payload that lost its alpha would be noticed.
    const Case cases[] = {
        {"favourite swatch", QColor(255, 0, 0), Role::annotationStroke, true},
        {"palette swatch", QColor(0, 128, 255, 128), std::nullopt, true},
        {"colour without sRGB form", QColor(), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* source = annotateColorDraggable(swatch, c.color, c.role);
        int drags = 0;
        QMimeData dropped;
        // The text is copied out here because the drag is only lent to the callback.
        source->dragRunner = [&](QDrag& drag) {
            ++drags;
            if (drag.mimeData()->hasText())
                dropped.setText(drag.mimeData()->text());
            return Qt::CopyAction;
        };
        mouse(swatch, QEvent::MouseButtonPress, {5, 5});
        // (5, 5) to (6, 6) is a distance of 2 in Qt's Manhattan measure, which the test expects to
        // be below the threshold.
        mouse(swatch, QEvent::MouseMove, {6, 6});
        EXPECT_EQ(drags, 0) << "a wobble is no drag";
        // The distance is read from Qt, so the test holds for other settings: with a distance of
        // 10 the pointer goes to (18, 6).
        mouse(swatch, QEvent::MouseMove, QPoint(6, 6) + QPoint(QApplication::startDragDistance() + 2, 0));
        mouse(swatch, QEvent::MouseButtonRelease, {30, 6});
        ASSERT_EQ(drags, 1);
        EXPECT_EQ(dropped.hasText(), c.carriesText);
        if (!c.carriesText)
            continue;
        const auto payload = ColorDragPayload::parsePlainText(dropped.text());
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->color().rgba(), c.color.rgba());
        EXPECT_EQ(payload->sourceFavoriteRole, c.role);
    }
    // Each call replaced the one before.
    EXPECT_EQ(swatch.findChildren<AnnotateColorDraggable*>().size(), 1);
}
