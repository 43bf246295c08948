// The drag scene of the canvas benchmarks: a 4K screenshot carrying 200 annotations in a real
// editor document, shown at scale 1 in the editor's canvas host, and the mouse events of a drag.
#pragma once

#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/ArrowGeometry.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace CanvasDragScene {

constexpr int width = 3840, height = 2160;

// The fixed seed gives every run the same noise. Red alternates between 30 and 240 in stripes of
// 16 pixels, green rises from top to bottom, and blue is random per pixel. qRgb sets full alpha,
// so the values are valid as premultiplied pixels without any scaling.
SharedImage screenshot() {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x / 16) % 2 ? 240 : 30, (y * 255) / height, int(rng.bounded(256)));
    }
    return std::make_shared<const QImage>(std::move(img));
}

// Lays out 20 columns by 10 rows, with the five kinds taking turns, so there are 40 of each. The
// pitch of 188 by 205 exceeds the 150 by 110 cell, so cells don't overlap. The last one, i = 199,
// starts at (3612, 1905) and ends at (3762, 2015), still inside the image.
QList<AnnotationItem> annotations() {
    QList<AnnotationItem> items;
    QRandomGenerator rng(11);
    for (int i = 0; i < 200; ++i) {
        AnnotationProperties p;
        p.strokeColor = QColor::fromHsv((i * 37) % 360, 220, 230);
        p.strokeWidth = 4;
        const QRectF r(40 + (i % 20) * 188, 60 + (i / 20) * 205, 150, 110);
        switch (i % 5) {
        case 0:
            items.append({QUuid::createUuid(), AnnotationType::Rectangle{}, r, p});
            break;
        case 1: {
            const ArrowGeometry g(r.topLeft(), r.bottomRight(), ArrowStyle::straight,
                                  ArrowBendDirection::primary, std::nullopt, ArrowType::tapered);
            items.append({QUuid::createUuid(), AnnotationType::Arrow{g}, g.bounds(), p});
            break;
        }
        case 2:
            items.append({QUuid::createUuid(), AnnotationType::Oval{}, r, p});
            break;
        case 3: {
            p.fontSize = 28;
            items.append({QUuid::createUuid(), AnnotationType::Text{QStringLiteral("Label %1").arg(i)},
                          QRectF(r.topLeft(), QSizeF(140, 40)), p});
            break;
        }
        default: {
            QList<QPointF> points;
            for (int k = 0; k < 40; ++k)
                points.append(r.topLeft() + QPointF(k * 3.5, 55 + 40 * std::sin(k / 4.0) + rng.bounded(4)));
            // The points stay inside r, which is stored as the bounds: x reaches 39 * 3.5 = 136.5
            // of 150, and y runs between 15 and 98 of 110.
            items.append({QUuid::createUuid(), AnnotationType::Path{points}, r, p});
            break;
        }
        }
    }
    return items;
}

// Member order matters: defaults lives in dir, state is built from image and defaults, and host is
// built on state, so host is destroyed first. canvas belongs to host. A QApplication must exist
// before a Scene is made, because the constructor creates widgets.
struct Scene {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
    SharedImage image = screenshot();
    AnnotateState state{image, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, defaults};
    std::unique_ptr<AnnotateCanvasView> host;
    AnnotateCanvasDrawingView* canvas = nullptr;
    ulong clock = 1000;

    Scene() {
        state.setAnnotations(annotations());
        // The editor's own host, sized so that the image shows at scale 1 (40 points of margin a side).
        host = std::make_unique<AnnotateCanvasView>(state);
        host->resize(width + 80, height + 80);
        canvas = host->drawingView();
    }
    // Shows `window` (the host itself, or a window holding it) and lets it settle.
    void show(QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Takes a point in image coordinates. The handler has finished when this returns, but a
    // repaint it schedules waits for the event loop, so callers process events afterwards to get
    // the frame painted.
    void send(QEvent::Type type, QPointF imagePoint) {
        clock += 16;
        const QPointF at = canvas->imageToWidgetTransform().map(imagePoint);
        // Follows Qt's convention: a move names no button but reports the left one as held, while
        // a release names the left one and reports none held.
        QMouseEvent e(type, at, canvas->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        e.setTimestamp(clock);
        QCoreApplication::sendEvent(canvas, &e);
    }
    // The 101st annotation: half of the others below it, half above.
    QPointF grabPoint() const {
        // Index 100 is a rectangle (100 % 5 = 0) in column 0 of row 5, with bounds starting at
        // (40, 1085). The result is (40, 1140), the middle of its left edge, where the outline
        // runs.
        const QRectF b = state.annotations()[100].bounds;
        return {b.left(), b.center().y()};
    }
};

} // namespace CanvasDragScene
