/*
 * Shows the drawing tools in a frameless window of its own while the shared state has drawing
 * switched on. A queued handler compares that switch with m_shown and shows or hides the window.
 * Each showing builds a new content view, fits the window to it and asks the placement code for
 * arrow edge, arrow position and origin. The arrow view fills the window beneath the content, and
 * its outline serves as the painted panel and, without compositing, as the window mask.
 */
#include "RecordingAnnotationToolbarWindow.h"

#include "Features/Recording/Models/RecordingAnnotationState.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "RecordingScreens.h"
#include "RecordingToolbarWindow.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace PopoverPlacement = AnnotationPopoverPlacement;

// The view's height includes the arrow strip. In a view 48 high with the 8-point arrow at the top,
// the body spans y 8 to 48, the triangle's base lies at y 9 and its tip at y 0.
QPainterPath PopoverArrowView::outline() const {
    const double w = width(), h = height(), r = cornerRadius, a = PopoverPlacement::arrowHeight;
    const bool arrowAtBottom = arrowEdge == AnnotationPopoverArrowEdge::bottom;
    const QRectF body = arrowAtBottom ? QRectF(0, 0, w, h - a) : QRectF(0, a, w, h - a);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(body, r, r);
    const double tip = PopoverPlacement::clampedTipX(arrowCenterX, w, r);
    const double base = arrowAtBottom ? body.bottom() : body.top();
    const double point = arrowAtBottom ? base + a : base - a;
    // The base reaches a little into the body so that the two shapes join without a seam.
    const double overlap = arrowAtBottom ? -1 : 1;
    QPolygonF triangle(
        {QPointF(tip - a, base + overlap), QPointF(tip, point), QPointF(tip + a, base + overlap)});
    path.addPolygon(triangle);
    path.closeSubpath();
    return path.simplified();
}

void PopoverArrowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    p.fillPath(path, QuorScreenshotTheme::panelBackground(scheme));
    p.strokePath(path, QPen(QuorScreenshotTheme::panelBorder(scheme), 1));
}

RecordingAnnotationToolbarWindow::RecordingAnnotationToolbarWindow(RecordingAnnotationState& state,
                                                                   Environment environment)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_state(state),
      m_env(environment) {
    setObjectName(QStringLiteral("RecordingAnnotationToolbarWindow"));
    RecordingToolbarWindow::configureControlWindow(this, QStringLiteral("Recording drawing tools"));
    WindowSystem::watchCompositing(this, [this](bool composited) {
        m_env.composited = composited;
        applyShape();
    });
    m_arrow = new PopoverArrowView(this);
    m_arrow->scheme = m_env.scheme;
    rebuildContent();
    // The switch's value now, and each change, on a later turn of the loop.
    QPointer<RecordingAnnotationToolbarWindow> self(this);
    // Reads the switch when it runs, not when the signal was sent, and acts only if it differs
    // from m_shown. Switching on and off again before it runs therefore shows nothing.
    const auto follow = [self] {
        if (!self)
            return;
        const bool enabled = self->m_state.isAnnotationEnabled();
        if (enabled && !self->m_shown)
            self->showPopover();
        else if (!enabled && self->m_shown)
            self->hidePopover();
    };
    m_enabledConnection =
        connect(&m_state, &RecordingAnnotationState::changed, this, follow, Qt::QueuedConnection);
    // The delay lets the creator set anchorWindow and the button offset before the first placement
    // reads them.
    QTimer::singleShot(0, this, follow);
}

RecordingAnnotationToolbarWindow::~RecordingAnnotationToolbarWindow() {
    QObject::disconnect(m_enabledConnection);
}

// The old view is hidden at once because deleteLater keeps it alive until control returns to the
// event loop. The arrow goes back to the middle but keeps its last edge until a placement changes
// it.
void RecordingAnnotationToolbarWindow::rebuildContent() {
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    m_view = new RecordingAnnotationToolbarView(m_state, AnnotationToolbarDirection::horizontal, m_env.scheme,
                                                this);
    m_view->adjustSize();
    const QSize content = m_view->sizeHint();
    setFixedSize(content.width(), content.height() + int(PopoverPlacement::arrowHeight));
    // The outline is computed from the arrow view's own size, so this has to precede
    // layoutContent, which may cut the mask from it.
    m_arrow->setGeometry(rect());
    m_arrow->arrowCenterX = content.width() / 2.0;
    layoutContent(arrowEdge());
    m_view->show();
}

void RecordingAnnotationToolbarWindow::layoutContent(AnnotationPopoverArrowEdge edge) {
    m_arrow->arrowEdge = edge;
    // The content sits on the body: under the arrow strip when the arrow points up.
    m_view->move(0, edge == AnnotationPopoverArrowEdge::top ? int(PopoverPlacement::arrowHeight) : 0);
    m_arrow->update();
    applyShape();
}

void RecordingAnnotationToolbarWindow::applyShape() {
    // Without a compositing manager the corners and the strip beside the arrow would be opaque.
    if (m_env.composited)
        clearMask();
    else
        setMask(QRegion(m_arrow->outline().toFillPolygon().toPolygon()));
}

// Empty once the bar is destroyed, since the QPointer then turns null; positionRelativeToAnchor
// falls back to the default origin in that case.
std::optional<AnnotationPopoverPlacement::Anchor> RecordingAnnotationToolbarWindow::anchor() const {
    if (!anchorWindow)
        return std::nullopt;
    PopoverPlacement::Anchor a;
    a.chrome = anchorWindow->chromeFrame();
    a.buttonCenterX = anchorButtonCenterXOffset;
    const auto screens = RecordingScreens::current();
    if (!screens.empty())
        a.screen = RecordingScreens::visibleFrameFor(a.chrome, screens, a.chrome.center());
    a.recordedRect = recordedRect;
    return a;
}

QRectF RecordingAnnotationToolbarWindow::globalFrame() const {
    return RecordingScreens::space().fromRoot(QRectF(geometry()));
}

void RecordingAnnotationToolbarWindow::positionRelativeToAnchor() {
    const QSizeF size(this->size());
    std::optional<QPointF> origin;
    if (const auto a = anchor()) {
        const PopoverPlacement::Placement placement = PopoverPlacement::place(*a, size);
        m_arrow->arrowCenterX = placement.arrowCenterX;
        layoutContent(placement.edge);
        origin = placement.origin;
    } else {
        const auto screens = RecordingScreens::current();
        origin = PopoverPlacement::defaultOrigin(
            screens.empty() ? std::nullopt : std::optional(screens.front().visibleFrame), size);
    }
    // In y-up points the origin is the lower left corner, while move takes the upper left one in
    // root coordinates, so the whole rectangle is converted and not just the point.
    if (origin)
        move(RecordingScreens::space().toRoot(QRectF(*origin, size)).topLeft().toPoint());
}

// The size must be final before the window is positioned, and the position is set before show so
// that the popover does not appear at its old place first.
void RecordingAnnotationToolbarWindow::showPopover() {
    m_shown = true;
    rebuildContent();
    positionRelativeToAnchor();
    show();
    raise();
}

void RecordingAnnotationToolbarWindow::hidePopover() {
    m_shown = false;
    hide();
}

void RecordingAnnotationToolbarWindow::closePopover() {
    QObject::disconnect(m_enabledConnection);
    m_shown = false;
    anchorWindow = nullptr;
    close();
}

void RecordingAnnotationToolbarWindow::keyPressEvent(QKeyEvent* event) {
    if (const auto key = KeyEvent::fromQt(*event, ModifierDomain::systemWide))
        if (m_state.selectTool(*key)) {
            event->accept();
            return;
        }
    QWidget::keyPressEvent(event);
}

// Draws the children without the window background, so the area around the outline stays
// transparent. A 200 by 48 window at ratio 2 gives 400 by 96 pixels.
QImage RecordingAnnotationToolbarWindow::render() {
    QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    QWidget::render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
