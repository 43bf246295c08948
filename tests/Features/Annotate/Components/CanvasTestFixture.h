/*
 * Shared fixture that drives a drawing view without a window system. makeCanvas builds a state
 * around a plain image and a view sized to the zoomed image; the input helpers turn image points
 * into widget events with a made-up clock; settle then delivers the queued work. Tests read
 * results from the state, or from pixels of rendered and canvasOnly. Call settle before checking
 * anything the view defers, since press, moveTo and release do not call it themselves.
 */
#pragma once

#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

inline SharedImage canvasTestImage(int width, int height, QColor color = Qt::white) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return std::make_shared<const QImage>(std::move(image));
}

// AnnotationItem compares identities only.
inline bool sameItem(const AnnotationItem& a, const AnnotationItem& b) {
    return a.id == b.id && a.type == b.type && a.bounds == b.bounds && a.properties == b.properties;
}

// A 400 × 300 image shown at display scale 1 on a canvas of its size, driven with mouse and key
// events at image points. Deferred canvas work runs in settle().
class CanvasTest : public ::testing::Test {
protected:
    RecordingLogger logger;
    TempHome home;
    // Declaration order matters: defaults needs home, shortcuts and state need defaults, and the
    // canvas is built on the state. Destruction runs in reverse, so the canvas goes first.
    UserDefaults defaults{home.filePath("defaults.json")};
    AnnotateShortcutManager shortcuts{defaults};
    std::unique_ptr<AnnotateState> state;
    std::unique_ptr<AnnotateCanvasDrawingView> canvas;
    // Event time in milliseconds. It only moves forward, also across a second makeCanvas.
    ulong clock = 100000;

    void SetUp() override { makeCanvas(400, 300); }

    void makeCanvas(int width, int height, double zoom = 1) {
        // The old view was built on the old state, so it has to go before that state is replaced.
        canvas.reset();
        state = std::make_unique<AnnotateState>(canvasTestImage(width, height), std::nullopt, std::nullopt,
                                                std::nullopt, std::nullopt, false, defaults);
        state->setZoomLevel(zoom);
        canvas = std::make_unique<AnnotateCanvasDrawingView>(*state, true);
        canvas->setShortcutManager(shortcuts);
        canvas->applyConfiguration({state.get(), 1, QRectF(0, 0, width, height), true, nullptr});
        // The size uses the zoom level read back from the state, so the widget matches what the
        // state holds. 400 × 300 at 0.25 becomes 100 × 75.
        canvas->resize(QSize(int(width * state->zoomLevel()), int(height * state->zoomLevel())));
        settle();
    }

    // Delivers posted events only; work waiting on a running timer does not happen here.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }

    QPointF widgetPoint(QPointF imagePoint) const { return canvas->imageToWidgetTransform().map(imagePoint); }

    void mouse(QEvent::Type type, QPointF imagePoint, Qt::KeyboardModifiers modifiers = {},
               ulong advance = 1000) {
        // The default step of one second keeps separate presses from looking like a double click;
        // pass a small advance to bring them close together.
        clock += advance;
        const QPointF at = widgetPoint(imagePoint);
        // Follows Qt's convention: a move has no causing button but reports the left one as held,
        // and a release no longer reports it as held.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, buttons, modifiers);
        event.setTimestamp(clock);
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    void press(QPointF p, Qt::KeyboardModifiers m = {}, ulong advance = 1000) {
        mouse(QEvent::MouseButtonPress, p, m, advance);
    }
    void moveTo(QPointF p, Qt::KeyboardModifiers m = {}) { mouse(QEvent::MouseMove, p, m, 16); }
    void release(QPointF p, Qt::KeyboardModifiers m = {}) { mouse(QEvent::MouseButtonRelease, p, m, 16); }
    // Press, a few steps along the way, release; then the deferred work.
    void dragPath(const QList<QPointF>& points, Qt::KeyboardModifiers m = {}) {
        // The list must not be empty, because first and last have no value to return then. The
        // release repeats the last point. Starting from 100000, three points give times 101000,
        // 101016, 101032 and 101048.
        press(points.first(), m);
        for (qsizetype i = 1; i < points.size(); ++i)
            moveTo(points[i], m);
        release(points.last(), m);
        settle();
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers m = {}) {
        // The midpoint gives the view one position between the ends: (100, 100) to (200, 200)
        // passes (150, 150).
        dragPath({from, (from + to) / 2, to}, m);
    }
    // With one point the loop of dragPath has nothing to do, so no move is sent between press and
    // release.
    void click(QPointF p, Qt::KeyboardModifiers m = {}) { dragPath({p}, m); }

    void key(int qtKey, Qt::KeyboardModifiers m = {}, const QString& text = {}) {
        // Sends a press without a release, straight to the canvas, so keyboard focus plays no
        // part.
        QKeyEvent event(QEvent::KeyPress, qtKey, m, text);
        QCoreApplication::sendEvent(canvas.get(), &event);
        settle();
    }

    QUuid add(const AnnotationItem& item) {
        // Comes before the insertion, so the state is saved without the new item.
        state->saveState();
        state->addAnnotation(item);
        settle();
        return item.id;
    }
    static AnnotationItem rectangle(const QRectF& bounds, QColor color = Qt::red) {
        AnnotationProperties p;
        p.strokeColor = color;
        // A fresh id on each call keeps two rectangles with equal bounds distinct.
        return {QUuid::createUuid(), AnnotationType::Rectangle{}, bounds, p};
    }

    // What a person sees: the canvas over the image.
    QImage rendered() const {
        QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        {
            // The inner block ends this painter before the canvas paints into the same image; a
            // QImage takes one active painter at a time.
            QPainter p(&image);
            p.drawImage(QRect(QPoint(0, 0), canvas->size()), *state->effectiveSourceImage());
        }
        // DrawChildren alone leaves out the window background, which could cover the image drawn
        // above.
        canvas->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // The canvas alone, transparent where it draws nothing.
    QImage canvasOnly() const { return ViewRendering::grab(*canvas); }
    QColor pixelAt(const QImage& image, QPointF imagePoint) const {
        // The mapped point must fall inside the picture, which has to be taken at the canvas's
        // current size.
        return image.pixelColor(widgetPoint(imagePoint).toPoint());
    }
};
