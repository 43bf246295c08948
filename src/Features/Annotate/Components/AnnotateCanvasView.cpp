/*
 * Fits the image, the crop or the combined images into the widget, paints background and picture
 * into a cached layer, and places the drawing, text, crop and drop views over it. A change of the
 * state queues a relayout, which computes the geometry, hands it to the child views and marks the
 * cached layer as outdated; painting relies on that geometry. Keys, wheel and pinch change zoom or
 * pan in the state and so come back through the same relayout. A filter on the drawing view takes
 * its mouse events during panning, and dropped images are loaded first and added to the state
 * later.
 */
#include "Features/Annotate/Components/AnnotateCanvasView.h"

#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"
#include "Features/Annotate/Components/AnnotateCropOverlayView.h"
#include "Features/Annotate/Components/AnnotateDropZoneView.h"
#include "Features/Annotate/Components/AnnotateImageDropLoader.h"
#include "Features/Annotate/Components/AnnotateTextEditOverlay.h"
#include "Features/Annotate/Components/CanvasInteractionBridge.h"
#include "Features/Annotate/Components/CanvasToolKeys.h"
#include "Features/Annotate/Components/DragFallbackSignature.h"
#include "Features/Annotate/Components/MockupTransform.h"
#include "Features/Annotate/Models/AnnotateCanvasDefaults.h"
#include "Features/Annotate/Models/BlurredBackgroundEffect.h"
#include "Features/Annotate/Services/AnnotateExporter.h"
#include "Features/Annotate/Services/AnnotateShortcutManager.h"
#include "Features/Annotate/Services/CanvasPainting.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/VideoEditor.h"
#include "Shared/Models/AspectRatioOption.h"
#include "Shared/Models/GradientPreset.h"
#include "Shared/Models/WallpaperPreset.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMimeDatabase>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWheelEvent>

namespace {
// Taken off once per axis, so a centred canvas that fills the rest keeps 40 on each side: a widget
// 1000 wide leaves 920.
constexpr double margin = 80;
constexpr double alignmentSpaceOffCentre = 40;
constexpr double imageShadowRadius = AnnotateCanvasDefaults::shadowRadius;
constexpr QPointF imageShadowOffset{AnnotateCanvasDefaults::shadowOffsetX,
                                    AnnotateCanvasDefaults::shadowOffsetY};
constexpr double backgroundShadowRadius = 20;
constexpr QPointF backgroundShadowOffset{0, 10};
} // namespace

// The child views are created before the first relayout because it places all of them, and the
// tilt clock is started before it because relayout reads the time from it.
AnnotateCanvasView::AnnotateCanvasView(AnnotateState& state, QWidget* parent)
    : QWidget(parent), m_state(&state), m_bridge(new CanvasInteractionBridge(this)),
      m_drawingView(new AnnotateCanvasDrawingView(state, false, this)),
      m_textOverlay(new AnnotateTextEditOverlay(state, m_bridge, this)),
      m_cropOverlay(new AnnotateCropOverlayView(state, this)), m_dropZone(new AnnotateDropZoneView(this)),
      m_banner(new QLabel(this)), m_bannerTimer(new QTimer(this)), m_tiltTimer(new QTimer(this)) {
    // Tells Qt not to clear the widget before painting, so paintEvent has to cover every pixel.
    // The cached layer therefore starts with a fill of the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Tool keys reach the host whenever the drawing surface or a text editor does not take them.
    setFocusPolicy(Qt::StrongFocus);
    m_shortcutManager = &AnnotateShortcutManager::shared();
    // Lets eventFilter see the drawing view's mouse events before that view does, which panning
    // depends on.
    m_drawingView->installEventFilter(this);
    connect(&state, &AnnotateState::zoomLevelChanged, this, [this] {
        if (m_state)
            m_state->resetPanIfNeeded();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // No new focus widget means that focus has left the application or its holder is gone. The
        // check waits a turn of the event loop until the change has settled.
        if (!now)
            QTimer::singleShot(0, this, &AnnotateCanvasView::reclaimFocusIfNeeded);
    });
    m_banner->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(255, 59, 48, 230);"
                                           " border-radius: 8px; padding: 10px 16px; }"));
    m_banner->hide();
    m_tiltClock.start();
    // Integer division makes this 8 ms between ticks.
    m_tiltTimer->setInterval(1000 / 120);
    connect(m_tiltTimer, &QTimer::timeout, this, [this] {
        if (!isTiltMoving())
            m_tiltTimer->stop();
        update();
    });
    m_bannerTimer->setSingleShot(true);
    m_bannerTimer->setInterval(2500);
    connect(m_bannerTimer, &QTimer::timeout, m_banner, &QWidget::hide);
    connect(&state, &AnnotateState::importWarningMessageChanged, this, [this] {
        if (!m_state)
            return;
        if (const auto message = m_state->importWarningMessage()) {
            showError(*message);
            m_state->consumeImportWarningMessage();
        }
    });
    m_cropOverlay->setCornerHandleLength(20);
    m_cropOverlay->hide();
    // Every change of the document may move the canvas: one layout per turn of the event loop.
    const QMetaMethod relayoutSlot = metaObject()->method(metaObject()->indexOfSlot("scheduleRelayout()"));
    // The slot is found by its signature as text, so renaming scheduleRelayout still compiles but
    // gives an invalid method here, and the canvas would no longer follow the state.
    state.connectEveryChange(this, relayoutSlot);
    // Run directly and not queued, so the child views have their geometry before the first event
    // arrives.
    relayout();
}

// Takes the drawing view down while this object's members still exist. As a child widget it is
// deleted later, in the base class destructor.
AnnotateCanvasView::~AnnotateCanvasView() {
    m_drawingView->dismantle();
}

// Joins several changes into one layout: ten signals within one turn of the event loop queue a
// single call, as the flag turns the other nine away.
void AnnotateCanvasView::scheduleRelayout() {
    if (m_isRelayoutScheduled)
        return;
    m_isRelayoutScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the layout runs, so a change that the layout itself causes in the
            // state queues a new pass and is not lost.
            m_isRelayoutScheduled = false;
            relayout();
        },
        Qt::QueuedConnection);
}

QRectF AnnotateCanvasView::cropWorkspaceBounds(const QRectF& image, QSizeF available, double scale) {
    const double s = std::max(scale, 0.0001) * 0.25;
    const double w = std::max(available.width() / s, 3 * image.width());
    const double h = std::max(available.height() / s, 3 * image.height());
    return QRectF(image.center().x() - w / 2, image.center().y() - h / 2, w, h).normalized();
}

// Works out sizes at a zoom of 1 and without pan; zoomedCanvasRect and zoomedContentRect add both
// later. Two rectangles matter: one decides the scale, the other is the area shown. They differ
// while a crop is being edited.
AnnotateCanvasView::Geometry AnnotateCanvasView::computeGeometry(const AnnotateState& state,
                                                                 QSizeF container) {
    Geometry g;
    double aw = container.width() - margin, ah = container.height() - margin;
    // A widget smaller than the margin would give a zero or negative size and with it a useless
    // scale.
    if (aw <= 1)
        aw = 1;
    if (ah <= 1)
        ah = 1;
    g.availableSize = {aw, ah};
    const double padding = state.effectivePadding();
    const auto effects = state.canvasEffectsSnapshot();
    // An image that is not centred gets extra space to move in, a centred one needs none.
    const double alignmentSpace =
        effects.imageAlignment == ImageAlignment::center ? 0 : alignmentSpaceOffCentre;
    // Gives the size of the canvas around some content. Combined images just get padding on all
    // sides, so 300 by 200 with a padding of 20 becomes 340 by 240. A single image also follows
    // the chosen aspect ratio.
    auto framed = [&](const QRectF& r) {
        if (state.isCombineMode())
            return QSizeF(r.width() + 2 * padding, r.height() + 2 * padding);
        return canvasSize(effects.aspectRatio, r.size(), padding, alignmentSpace,
                          effects.aspectRatioOrientation);
    };
    // While a crop is being edited the scale comes from the whole image and not from the crop, so
    // dragging the crop's edges does not rescale the picture under the pointer.
    QRectF fit;
    if (state.isCombineMode())
        fit = state.effectiveContentBounds();
    else if (!state.cropRect() || state.isCropActive())
        fit = state.sourceImageBounds();
    else
        fit = state.cropRect()->normalized();
    const QSizeF fitCanvas = framed(fit);
    // A canvas of 1840 by 800 in an area of 920 by 620 gets min(0.5, 0.775, 1) = 0.5. The limit of
    // 1 keeps small pictures at their own size.
    g.fitScale = std::min({aw / fitCanvas.width(), ah / fitCanvas.height(), 1.0});
    // Chosen after the scale, because the crop workspace is computed from it. The workspace is
    // then larger than the area that was fitted, and the canvas reaches beyond the margin.
    if (state.isCombineMode())
        g.contentRect = state.effectiveContentBounds();
    else if (!state.cropRect())
        g.contentRect = state.sourceImageBounds();
    else if (state.isCropActive())
        g.contentRect = cropWorkspaceBounds(state.sourceImageBounds(), g.availableSize, g.fitScale);
    else
        g.contentRect = state.cropRect()->normalized();
    g.canvasSize = framed(g.contentRect);
    g.displayCanvasSize = g.canvasSize * g.fitScale;
    g.displayContentSize = g.contentRect.size() * g.fitScale;
    // Combined images fill their canvas evenly and need no offset. A single image is shifted
    // within the canvas by the state's alignment.
    g.contentOffset =
        state.isCombineMode() ? QPointF(0, 0) : state.imageOffset(g.displayCanvasSize, g.displayContentSize);
    return g;
}

// The canvas is centred in the widget and then moved by the pan, which is in widget points and is
// not multiplied by the zoom. In a widget of 1000 by 700 with a pan of (50, 0), a canvas of 400 by
// 300 at zoom 2 covers 800 by 600 from (150, 50).
QRectF AnnotateCanvasView::zoomedCanvasRect() const {
    const double z = m_state ? m_state->zoomLevel() : 1;
    const QSizeF pan = m_state ? m_state->panOffset() : QSizeF();
    const QPointF centre(width() / 2.0 + pan.width(), height() / 2.0 + pan.height());
    const QSizeF size = m_geometry.displayCanvasSize * z;
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

// The content's offset within the canvas was computed at a zoom of 1, so unlike the pan it has to
// grow with the zoom to keep its place on the canvas.
QRectF AnnotateCanvasView::zoomedContentRect() const {
    const double z = m_state ? m_state->zoomLevel() : 1;
    const QSizeF pan = m_state ? m_state->panOffset() : QSizeF();
    const QPointF centre =
        QPointF(width() / 2.0 + pan.width(), height() / 2.0 + pan.height()) + m_geometry.contentOffset * z;
    const QSizeF size = m_geometry.displayContentSize * z;
    return {centre - QPointF(size.width() / 2, size.height() / 2), size};
}

void AnnotateCanvasView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Brings the whole view in line with the state. It reports the viewport first, then places the
// child views with the new geometry and finally throws the painted layer away.
void AnnotateCanvasView::relayout() {
    if (!m_state)
        return;
    AnnotateState& s = *m_state;
    m_dropZone->setGeometry(rect());
    m_dropZone->setVisible(!s.sourceImage());
    placeBanner();
    // Without an image the old geometry must not linger: the state is told of an empty canvas at
    // scale 1, and the views that need a picture are hidden, leaving the drop zone.
    if (!s.sourceImage()) {
        m_geometry = Geometry{};
        const ViewportMetrics empty{size(), QSizeF(0, 0), 1};
        if (m_reportedViewport != empty) {
            m_reportedViewport = empty;
            s.updateViewportMetrics(empty.containerSize, empty.baseCanvasSize, empty.fitScale);
        }
        m_drawingView->hide();
        m_cropOverlay->hide();
        update();
        return;
    }
    m_geometry = computeGeometry(s, size());
    const ViewportMetrics metrics{size(), m_geometry.displayCanvasSize, m_geometry.fitScale};
    // A change of the state queues another relayout, so reporting the same metrics again could
    // keep the layout running in circles. The new value is stored before the call for the same
    // reason.
    if (m_reportedViewport != metrics) {
        m_reportedViewport = metrics;
        s.updateViewportMetrics(metrics.containerSize, metrics.baseCanvasSize, metrics.fitScale);
    }
    // Read after the report, so that a change of zoom or pan made in response to it is already
    // included.
    const QRectF content = zoomedContentRect();
    const double zoom = s.zoomLevel();
    // The drawing view covers the whole widget and not just the picture. Where the content starts
    // inside it is set through the view origin.
    m_drawingView->setGeometry(rect());
    m_drawingView->applyConfiguration({&s, m_geometry.fitScale, m_geometry.contentRect, false, m_bridge});
    m_drawingView->setViewOrigin(content.topLeft());
    // Combined layers are clipped to the canvas's rounded corners, scaled with the fit and zoom.
    if (s.isCombineMode()) {
        const double radius = s.effectiveCornerRadius() * m_geometry.fitScale * zoom;
        QPainterPath clip;
        clip.addRoundedRect(zoomedCanvasRect(), radius, radius);
        // A mask is given in the child's own coordinates. They match those of this widget because
        // the child fills its whole rectangle.
        m_drawingView->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    } else {
        m_drawingView->clearMask();
    }
    const MockupTransform::Values tilt{s.mockup().mockupRotationX(),       s.mockup().mockupRotationY(),
                                       s.mockup().mockupRotationZ(),       s.mockup().mockupPerspective(),
                                       s.mockup().mockupShadowIntensity(), s.mockup().mockupCornerRadius()};
    m_showsMockup = MockupTransform::shouldShow(s.editorMode(), tilt);
    if (m_showsMockup) {
        // Times are passed in seconds of the tilt clock. displayedTilt and isTiltMoving read the
        // same clock in the same unit, as they must for the motion to be right.
        m_tilt.setTarget(tilt, m_tiltClock.nsecsElapsed() / 1e9);
        if (isTiltMoving() && !m_tiltTimer->isActive())
            m_tiltTimer->start();
        // The tilted picture is not editable: the flat content is rendered once per document state.
        if (const auto signature = DragFallbackSignature::of(s)) {
            // The key covers the source, the crop, the annotations and the embedded assets but not
            // the tilt, so turning the mockup reuses the rendered picture and an edit renders it
            // again.
            const QString key = signature->sourceIdentity + u'\n' + signature->cropRect.value_or(QString()) +
                                u'\n' + signature->annotations.join(u'\n') + u'\n' +
                                signature->embeddedAssets.join(u'\n');
            if (key != m_mockupContentKey) {
                const auto snapshot = s.makeRenderSnapshot(false);
                const auto flat =
                    snapshot ? AnnotateExporter::renderMockupFlatImage(*snapshot) : std::nullopt;
                // The key is stored even if rendering gave nothing. The empty picture then stays
                // until the document changes, and a failing render is not repeated at each layout.
                m_mockupContent = flat.value_or(QImage());
                m_mockupContentKey = key;
            }
        }
    } else {
        // Leaving the mockup frees the flat picture and forgets its key, so the next showing
        // renders it from the current document.
        m_mockupContent = QImage();
        m_mockupContentKey.reset();
        m_tilt.reset();
    }
    m_drawingView->setVisible(!m_showsMockup);
    m_textOverlay->setGeometryInputs(m_geometry.fitScale, m_geometry.contentRect);
    m_textOverlay->setPlacement(content.topLeft(), zoom);
    // Both are needed: the crop tool can be selected without a crop being edited, and then the
    // overlay stays hidden.
    const bool cropping = s.selectedTool() == AnnotationToolType::crop && s.isCropActive();
    m_cropOverlay->setGeometry(rect());
    m_cropOverlay->setGeometryInputs(m_geometry.fitScale, m_geometry.contentRect);
    m_cropOverlay->setPlacement(content.topLeft(), zoom);
    m_cropOverlay->setVisible(cropping);
    // The order of these two calls puts the text editor above the crop overlay.
    m_cropOverlay->raise();
    m_textOverlay->raise();
    // An update alone would copy the old layer to the screen again. Clearing the mark makes the
    // next paint draw it with the new geometry.
    m_isLayerCacheValid = false;
    update();
}

// Draws the background and picture once into an image and afterwards copies just the exposed parts
// from it, so repaints caused by the views on top stay cheap.
void AnnotateCanvasView::paintEvent(QPaintEvent* event) {
    const qreal dpr = devicePixelRatioF();
    // The layer is held in device pixels: 800 by 600 at a ratio of 1.5 gives 1200 by 900. A move
    // to a screen with another ratio changes this size and so rebuilds the layer.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (!m_isLayerCacheValid || m_layerCache.size() != pixels) {
        m_layerCache = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layerCache.setDevicePixelRatio(dpr);
        QPainter c(&m_layerCache);
        c.fillRect(rect(), palette().window());
        if (m_state && m_state->sourceImage()) {
            c.setRenderHint(QPainter::Antialiasing);
            c.setRenderHint(QPainter::SmoothPixmapTransform);
            if (m_state->isCombineMode()) {
                // The same radius and rectangle as the mask of the drawing view in relayout. The
                // two have to change together, or the annotations and the background would be cut
                // differently.
                const double radius =
                    m_state->effectiveCornerRadius() * m_geometry.fitScale * m_state->zoomLevel();
                QPainterPath clip;
                clip.addRoundedRect(zoomedCanvasRect(), radius, radius);
                c.setClipPath(clip);
            }
            paintBackground(c, zoomedCanvasRect());
            if (m_showsMockup)
                paintMockup(c);
            else
                paintSourceImage(c, zoomedContentRect());
        }
        m_isLayerCacheValid = true;
    }
    QPainter p(this);
    // The target rectangle is in widget points and the source rectangle in the layer's pixels,
    // which is why just the latter is multiplied by the ratio.
    for (const QRect& r : event->region())
        p.drawImage(QRectF(r), m_layerCache, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

// Picks the painting by the kind of background. A style that fits none of the branches paints
// nothing and leaves the window colour in place.
void AnnotateCanvasView::paintBackground(QPainter& p, const QRectF& r) {
    const AnnotateState& s = *m_state;
    const auto effects = s.canvasEffectsSnapshot();
    const BackgroundStyle& style = effects.backgroundStyle;
    const double zoom = s.zoomLevel();
    const CanvasPainting::Shadow shadow{backgroundShadowOffset * zoom, backgroundShadowRadius * zoom,
                                        QColor::fromRgbF(0, 0, 0, float(s.effectiveShadowIntensity()))};
    auto withShadow = [&](const std::function<void(QPainter&)>& draw) {
        // The shadow helper's user space is y up; here it is the widget's, so the offset flips.
        CanvasPainting::Shadow down = shadow;
        down.offset.setY(-down.offset.y());
        CanvasPainting::drawWithShadow(p, down, r.adjusted(-60, -60, 60, 60), draw);
    };
    const auto blurredEffect = effects.blurredBackgroundEffect;
    if (const auto* gradient = style.as<BackgroundStyle::Gradient>()) {
        const auto c = colors(gradient->preset);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, c[0]);
        g.setColorAt(1, c[1]);
        withShadow([&](QPainter& q) { q.fillRect(r, g); });
    } else if (const auto* solid = style.as<BackgroundStyle::SolidColor>()) {
        withShadow([&](QPainter& q) {
            q.fillRect(r, solid->color);
            if (s.isBlurredBackgroundEffectActive()) {
                // The sign chooses the veil: a brightness of 0.2 lays white at 20 percent over the
                // colour, -0.2 lays black at 20 percent. The tint comes on top of it.
                const double b = brightness(blurredEffect);
                q.fillRect(r, b >= 0 ? QColor::fromRgbF(1, 1, 1, float(b))
                                     : QColor::fromRgbF(0, 0, 0, float(-b)));
                QColor tint = tintColor(blurredEffect);
                tint.setAlphaF(float(tintOpacity(blurredEffect)));
                q.fillRect(r, tint);
            }
        });
    } else if (style.as<BackgroundStyle::Wallpaper>() || style.as<BackgroundStyle::Blurred>()) {
        // One branch serves both kinds of image background. The matching alternative has to be
        // known first, since asking for the other one gives a null pointer.
        const bool isBlurredStyle = style.as<BackgroundStyle::Blurred>() != nullptr;
        const QUrl url = isBlurredStyle ? style.as<BackgroundStyle::Blurred>()->url
                                        : style.as<BackgroundStyle::Wallpaper>()->url;
        if (const auto preset = style.wallpaperPreset()) {
            // A built-in gradient; the blurred style has nothing to blur there.
            if (isBlurredStyle)
                return;
            const auto c = colors(*preset);
            QLinearGradient g(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
            // Spreads the colours evenly from top to bottom, three of them at 0, 0.5 and 1. The
            // division needs a preset with at least two colours.
            for (size_t i = 0; i < c.size(); ++i)
                g.setColorAt(double(i) / double(c.size() - 1), c[i]);
            withShadow([&](QPainter& q) { q.fillRect(r, g); });
            return;
        }
        const bool blurred = isBlurredStyle || s.isBlurredBackgroundEffectActive();
        SharedImage image = blurred ? s.cachedBlurredBackgroundImage(url) : nullptr;
        if (!image)
            image = s.cachedBackgroundImage(url);
        if (!image || image->isNull())
            return;
        p.save();
        p.setClipRect(r);
        // Fill the frame, keeping the aspect ratio.
        const QSizeF scaled = QSizeF(image->size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
        // The scaled picture reaches beyond the frame on one axis and the clip cuts that off: 1600
        // by 900 in a frame of 400 by 400 becomes 711 by 400 and loses about 156 on the left and
        // on the right.
        p.drawImage(QRectF(r.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), *image);
        if (blurred) {
            QColor tint = tintColor(blurredEffect);
            tint.setAlphaF(float(tintOpacity(blurredEffect)));
            p.fillRect(r, tint);
        }
        p.restore();
    }
}

// Draws the whole source image, shifted and scaled so that the content rectangle lands on the
// visible one, and lets the clip cut off the rest. A crop therefore needs no cropped copy of the
// pixels.
void AnnotateCanvasView::paintSourceImage(QPainter& p, const QRectF& visible) {
    const AnnotateState& s = *m_state;
    const SharedImage image = s.effectiveSourceImage();
    if (!image || image->isNull())
        return;
    const double scale = m_geometry.fitScale * s.zoomLevel();
    // With a scale of 0.5, a content rectangle at (100, 50) of 400 by 300, a source of 1000 by 800
    // at the origin and a visible corner at (20, 20), the left is 20 - 50 = -30. The top is 20 +
    // (350 - 800) * 0.5 = -205, because the upper edges are the maximum y values.
    const QRectF source = s.sourceImageBounds();
    const QRectF content = m_geometry.contentRect;
    // Document y grows upward, widget y downward.
    const QRectF imageRect(visible.left() + (source.left() - content.left()) * scale,
                           visible.top() + (content.bottom() - source.bottom()) * scale,
                           source.width() * scale, source.height() * scale);
    const double radius = s.effectiveCornerRadius();
    QPainterPath clip;
    clip.addRoundedRect(visible, radius, radius);
    // Without a background the picture lies directly on the window, and the shadow is left out.
    const double intensity =
        s.canvasEffectsSnapshot().backgroundStyle.isNone() ? 0 : s.effectiveShadowIntensity();
    // Intersecting keeps the rounded clip that paintEvent sets in combine mode; replacing it would
    // let the picture run over the canvas's corners.
    auto draw = [&](QPainter& q) {
        q.save();
        q.setClipPath(clip, Qt::IntersectClip);
        q.drawImage(imageRect, *image);
        q.restore();
    };
    if (intensity <= 0) {
        draw(p);
        return;
    }
    const double zoom = s.zoomLevel();
    const CanvasPainting::Shadow shadow{QPointF(imageShadowOffset.x(), -imageShadowOffset.y()) * zoom,
                                        imageShadowRadius * zoom,
                                        QColor::fromRgbF(0, 0, 0, float(intensity))};
    CanvasPainting::drawWithShadow(p, shadow, visible.adjusted(-50, -50, 50, 50), draw);
}

MockupTransform::Values AnnotateCanvasView::displayedTilt() const {
    return m_tilt.current(m_tiltClock.nsecsElapsed() / 1e9);
}

bool AnnotateCanvasView::isTiltMoving() const {
    return m_tilt.isMoving(m_tiltClock.nsecsElapsed() / 1e9);
}

// Paints the flat render of the document through the tilt's projection. The projection is computed
// for a rectangle at the origin, so the picture is drawn in its own coordinates and the transform
// does the rest.
void AnnotateCanvasView::paintMockup(QPainter& p) {
    const AnnotateState& s = *m_state;
    const QRectF content = zoomedContentRect();
    const MockupTransform::Values tilt = displayedTilt();
    const auto projection = MockupTransform::projection(content.size(), tilt);
    // If the tilt gives no projection or rendering failed, just the background is shown.
    if (!projection || m_mockupContent.isNull())
        return;
    const double zoom = s.zoomLevel();
    // Qt applies the left factor first: the picture is tilted around its own place and then moved
    // to where the content lies. The other order would project the shifted picture and distort it.
    const QTransform placed = *projection * QTransform::fromTranslate(content.left(), content.top());
    const auto shadow = MockupTransform::shadow(tilt);
    const double radius = tilt.cornerRadius * zoom;
    const QRectF local(QPointF(0, 0), content.size());
    CanvasPainting::drawWithShadow(p,
                                   {QPointF(shadow.offset.x(), -shadow.offset.y()) * zoom,
                                    shadow.radius * zoom, QColor::fromRgbF(0, 0, 0, float(shadow.opacity))},
                                   placed.mapRect(local).adjusted(-50, -50, 50, 50), [&](QPainter& q) {
                                       q.save();
                                       // Combined with the painter's present transform and not set
                                       // in its place, so that whatever scaling the painter
                                       // already has is kept.
                                       q.setTransform(placed, true);
                                       QPainterPath clip;
                                       clip.addRoundedRect(local, radius, radius);
                                       // Set after the transform, so the rounded corners are
                                       // tilted together with the picture.
                                       q.setClipPath(clip, Qt::IntersectClip);
                                       q.drawImage(local, m_mockupContent);
                                       q.restore();
                                   });
}

// ---- Zoom, pan, keys and the context menu ----

bool AnnotateCanvasView::hasImage() const {
    // Also answers no when there is no state, so callers that test it may use the state without a
    // check of their own.
    return m_state && m_state->sourceImage();
}

// The zoomed canvas follows a zoom change at once: no zoom is animated.
void AnnotateCanvasView::setZoom(double zoom) {
    if (hasImage())
        m_state->setZoomLevel(zoom);
}

// One wheel notch arrives as 1 and changes the zoom by 0.1, for instance from 1.0 to 1.1. The step
// is added and not multiplied, so it is the same at each zoom level.
void AnnotateCanvasView::scrollZoom(double delta) {
    if (hasImage())
        setZoom(m_state->zoomLevel() + delta * 0.1);
}

// The gesture's value is a step since its last event and is added as it is: 0.05 takes the zoom
// from 1.0 to 1.05.
void AnnotateCanvasView::magnifyZoom(double magnification) {
    if (hasImage())
        setZoom(m_state->zoomLevel() + magnification);
}

void AnnotateCanvasView::zoomIn() {
    if (hasImage())
        setZoom(m_state->zoomLevel() + zoomStep);
}

void AnnotateCanvasView::zoomOut() {
    if (hasImage())
        setZoom(m_state->zoomLevel() - zoomStep);
}

void AnnotateCanvasView::zoomReset() {
    setZoom(1.0);
}

// During a text edit the Space key has to stay a character, so panning is not started then. It
// also needs a canvas that the state allows to be panned.
void AnnotateCanvasView::spaceDown() {
    if (hasImage() && m_state->canPanInteractively() && !m_state->editingTextAnnotationId())
        m_isSpacePanning = true;
}

// Dropping the drag point ends a running pan at once, even with the button still held. Later moves
// then reach the drawing view again.
void AnnotateCanvasView::spaceUp() {
    m_isSpacePanning = false;
    m_panDragPoint.reset();
}

// Checks the mode again at each step, so a drag that outlives the panning mode is still swallowed
// by the filter but no longer moves the canvas.
void AnnotateCanvasView::panDrag(double dx, double dy) {
    if (m_state && (m_isSpacePanning || m_state->isCanvasPanningMode()))
        m_state->pan(QSizeF(dx, dy));
}

// Scrolling pans without Space or the panning mode, but not while text is being edited, so the
// text does not slide away from under the cursor.
void AnnotateCanvasView::panScroll(double dx, double dy) {
    if (hasImage() && m_state->canPanInteractively() && !m_state->editingTextAnnotationId())
        m_state->pan(QSizeF(dx, dy));
}

void AnnotateCanvasView::handleToolShortcutChar(QChar character) {
    if (!hasImage())
        return;
    if (auto action = canvasToolKeyAction(*m_state, *m_shortcutManager, character))
        action(*m_state);
}

// Keeps a pointer, so the manager has to outlive this view. The drawing view is given the same
// one, so that a key means the same whichever of the two has the focus.
void AnnotateCanvasView::setShortcutManager(AnnotateShortcutManager& manager) {
    m_shortcutManager = &manager;
    m_drawingView->setShortcutManager(manager);
}

QMenu* AnnotateCanvasView::makeContextMenu() {
    auto* menu = new QMenu(this);
    QAction* extract =
        menu->addAction(SymbolImage::themedIcon(u"text.viewfinder"), L10n::AnnotateUI::extractText());
    // Decided once as the menu is built. The action checks the state again when it is triggered,
    // since the menu can stay open while the state goes away.
    extract->setEnabled(m_state && m_state->canExtractText());
    connect(extract, &QAction::triggered, this, [this] {
        if (m_state)
            m_state->extractText();
    });
    return menu;
}

void AnnotateCanvasView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu();
    // popup returns at once, so the menu cannot be deleted here. Without this attribute each right
    // click would leave one more menu behind as a child of the canvas.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void AnnotateCanvasView::keyPressEvent(QKeyEvent* event) {
    // Space counts with no modifier other than the keypad one. Repeats of a held key are swallowed
    // without starting the pan again, and they do not go on to the tool keys.
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (!event->isAutoRepeat())
            spaceDown();
        event->accept();
        return;
    }
    const auto key = KeyEvent::fromQt(*event, ModifierDomain::application);
    // Ctrl (Command here) keeps a key from being a tool key.
    if (!key || (key->modifierFlags & EventFlags::command) || key->charactersIgnoringModifiers.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The first character decides. The event is accepted even if no tool belongs to it, so it does
    // not travel on to the parent widget.
    handleToolShortcutChar(key->charactersIgnoringModifiers.at(0));
    event->accept();
}

void AnnotateCanvasView::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send releases marked as repeats. Taking one of them for the real release
    // would end the pan while Space is still down.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceUp();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Prefers the exact pixel distances of a touchpad. A wheel reports 120 per notch, so half a notch
// of 60 becomes 20 points, on either axis.
QPointF AnnotateCanvasView::wheelPanDelta(const QWheelEvent& event) {
    // A wheel notch is one line of 40 points, as a scroll step of the window.
    return !event.pixelDelta().isNull() ? QPointF(event.pixelDelta())
                                        : QPointF(event.angleDelta()) / 120.0 * 40;
}

// Gives the change in notches for scrollZoom: an angle of 120 is 1, and 25 pixels are 2.5, which
// then zooms by 0.25. A purely sideways movement has no zoom meaning and gives nothing.
std::optional<double> AnnotateCanvasView::wheelZoomDelta(const QWheelEvent& event) {
    if (event.angleDelta().y() == 0 && event.pixelDelta().y() == 0)
        return std::nullopt;
    return !event.pixelDelta().isNull() ? event.pixelDelta().y() / 10.0 : event.angleDelta().y() / 120.0;
}

void AnnotateCanvasView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        if (const auto delta = wheelZoomDelta(*event))
            scrollZoom(*delta);
    } else {
        const QPointF delta = wheelPanDelta(*event);
        panScroll(delta.x(), delta.y());
    }
    // Accepted even when nothing moved, so a surrounding scroll area does not scroll in place of
    // the canvas.
    event->accept();
}

// Pinch gestures have no handler of their own in QWidget, so they are picked out here. Other
// native gestures go on to the base class.
bool AnnotateCanvasView::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnifyZoom(gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

// Turns the drawing view's mouse events into panning. Returning true keeps an event from that
// view, so no annotation is selected or drawn during a pan; events outside a pan pass through.
bool AnnotateCanvasView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_drawingView || !m_state)
        return QWidget::eventFilter(watched, event);
    const bool panning = m_isSpacePanning || m_state->isCanvasPanningMode();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a quick pair comes as a double click and has to begin a pan as well, or
    // it would reach the drawing view.
    case QEvent::MouseButtonDblClick:
        if (!panning)
            break;
        m_panDragPoint = static_cast<QMouseEvent*>(event)->globalPosition();
        return true;
    case QEvent::MouseMove:
        // A move without a started pan is let through, so hovering keeps working in panning mode.
        if (!m_panDragPoint)
            break;
        {
            const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
            const QPointF delta = at - *m_panDragPoint;
            // The point moves along with the pointer, so panDrag gets the step since the last
            // event. Keeping the first point would add the whole distance again each time.
            m_panDragPoint = at;
            panDrag(delta.x(), delta.y());
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_panDragPoint)
            break;
        m_panDragPoint.reset();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void AnnotateCanvasView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &AnnotateCanvasView::reclaimFocusIfNeeded);
}

// Takes the focus if no widget of the window holds it, so tool keys arrive here without stealing
// it from a text field or another control.
void AnnotateCanvasView::reclaimFocusIfNeeded() {
    if (isVisible() && window() && !window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

// ---- Drops ----

namespace {
// A quick test for the drag cursor. A local file counts whatever its type, as its content is first
// looked at when it is dropped, and handleDrop then reports a failure.
bool offersImage(const QMimeData& mime) {
    if (mime.hasImage())
        return true;
    for (const QString& format : mime.formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile())
            return true;
    return false;
}
} // namespace

void AnnotateCanvasView::setDragOver(bool on) {
    m_isDragOver = on;
    m_dropZone->setDragOver(on);
}

void AnnotateCanvasView::dragEnterEvent(QDragEnterEvent* event) {
    // Left unaccepted, the drag sends this widget no moves and no drop, which is why dragMoveEvent
    // accepts without testing the data again.
    if (!offersImage(*event->mimeData()))
        return;
    event->acceptProposedAction();
    setDragOver(true);
}

void AnnotateCanvasView::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void AnnotateCanvasView::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    setDragOver(false);
}

void AnnotateCanvasView::dropEvent(QDropEvent* event) {
    // A drop is not followed by a leave event, so the highlight has to be taken back here.
    setDragOver(false);
    if (handleDrop(*event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The returned value says whether the loader took the data, not whether an image came out of it.
// That result arrives later in the callback, which adds the image or shows that it cannot be read.
bool AnnotateCanvasView::handleDrop(const QMimeData& mime) {
    // The view may be closed while the image is loading. The guarded pointer then turns null, and
    // the queued call ends without touching it.
    const QPointer<AnnotateCanvasView> self(this);
    const bool accepted =
        AnnotateImageDropLoader::load(mime, [self](std::optional<AnnotateDroppedImage> dropped) {
            // Back on the main thread for every change of the document or the view.
            QMetaObject::invokeMethod(
                qApp,
                [self, dropped = std::move(dropped)] {
                    if (!self || !self->m_state)
                        return;
                    if (!dropped) {
                        self->showError(L10n::AnnotateUI::imageDataUnreadable());
                        return;
                    }
                    self->m_state->addImportedImage(dropped->image, dropped->data);
                },
                Qt::QueuedConnection);
        });
    if (!accepted)
        showError(L10n::VideoEditor::unsupportedFileType());
    return accepted;
}

void AnnotateCanvasView::showError(const QString& message) {
    m_banner->setText(message);
    m_banner->adjustSize();
    placeBanner();
    m_banner->show();
    m_banner->raise();
    m_bannerTimer->start();
}

// Centres the banner 20 above the lower edge: one of 200 by 40 in a view of 800 by 600 goes to
// (300, 540). relayout calls this too, so the banner follows a resize.
void AnnotateCanvasView::placeBanner() {
    m_banner->move((width() - m_banner->width()) / 2, height() - 20 - m_banner->height());
}

bool AnnotateCanvasView::isValidImageFile(const QUrl& url) {
    static const QStringList supported{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                       QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff"),
                                       QStringLiteral("bmp"), QStringLiteral("webp")};
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    return !suffix.isEmpty() && supported.contains(suffix);
}
