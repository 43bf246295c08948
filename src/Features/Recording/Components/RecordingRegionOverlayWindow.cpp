/*
 * Shows one monitor's part of a recording selection and turns mouse drags into proposed rectangles
 * for the delegate. Rectangles are held in global y-up points, shifted to this monitor, flipped
 * for painting, and worked out in device pixels for the window shape. What is painted, shaped and
 * clickable follows from whether a compositor runs, whether the overlay is interactive and whether
 * a still of the monitor is held. A moved or resized rectangle goes to the delegate and takes
 * effect here once updateHighlightRect is called. A change of mode has to reach applyShape as well
 * as update, because the shape limits what painting can show.
 */
#include "RecordingRegionOverlayWindow.h"

#include "Platform/WindowSystem/WindowSystem.h"
#include "RecordingRegionOverlayDelegate.h"
#include "Services/Capture/FrozenAreaCaptureSession.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QTransform>
#include <cmath>

namespace G = RecordingRegionOverlayGeometry;

namespace {

// Alpha 128 of 255 leaves about half of the desktop's light.
const QColor dimColor(0, 0, 0, 128);
const QColor badgeTextColor(31, 35, 41);

// Opposite corners share a cursor because they are dragged along the same diagonal: topLeft and
// bottomRight both get SizeFDiagCursor.
Qt::CursorShape cursorFor(RecordingResizeHandle handle) {
    switch (handle) {
    case RecordingResizeHandle::top:
    case RecordingResizeHandle::bottom:
        return Qt::SizeVerCursor;
    case RecordingResizeHandle::left:
    case RecordingResizeHandle::right:
        return Qt::SizeHorCursor;
    case RecordingResizeHandle::topLeft:
    case RecordingResizeHandle::bottomRight:
        return Qt::SizeFDiagCursor;
    case RecordingResizeHandle::topRight:
    case RecordingResizeHandle::bottomLeft:
        return Qt::SizeBDiagCursor;
    }
    // Reached only by a value outside the enum. Without a default case, a compiler can warn when a
    // new handle is left out above.
    return Qt::ArrowCursor;
}

} // namespace

// Starts hidden and not interactive: orderFrontRegardless shows it and setInteractionEnabled lets
// it take the mouse. `desktopFrame` may be empty; otherwise it is called on each step of a drag,
// so what it captures must live as long as the window.
RecordingRegionOverlayWindow::RecordingRegionOverlayWindow(const Screen& screen, const QRectF& highlightRect,
                                                           ScreenSpace space,
                                                           std::function<QRectF()> desktopFrame,
                                                           bool composited)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_screen(screen), m_highlight(highlightRect), m_space(space), m_desktopFrame(std::move(desktopFrame)),
      m_composited(composited), m_accent(QuorScreenshotTheme::brandBlueNS) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // An alpha visual whatever runs now: the overlay follows a compositor that starts or stops.
    WindowSystem::makeTranslucent(this, {});
    WindowSystem::watchCompositing(this, [this](bool c) { setComposited(c); });
    // paintEvent begins by filling the whole dirty rectangle, so Qt need not clear it first.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setObjectName(QStringLiteral("RecordingRegionOverlayWindow"));
    setWindowTitle(QStringLiteral("Recording region"));
    setGeometry(screen.rootGeometry);
    // The y flips count from height(), so a window of another height would put the selection and
    // the hit tests in the wrong place.
    setFixedSize(screen.rootGeometry.size());
    // Qt lays the window on its points times the scale: on a scaled monitor whose pixels are no
    // whole number of points, that reaches a row past the monitor.
    if (!screen.rootPixels.isEmpty())
        WindowSystem::placeOnRootPixels(this, screen.rootPixels);
    // Moves must arrive with no button held too, or the cursor could not change over the handles
    // before a press.
    setMouseTracking(true);
}

RecordingRegionOverlayWindow::~RecordingRegionOverlayWindow() = default;

quint32 RecordingRegionOverlayWindow::windowNumber() const {
    // winId() is not const and creates the native window if there is none yet, so asking for the
    // number can bring the window into being.
    return quint32(const_cast<RecordingRegionOverlayWindow*>(this)->winId());
}

// Takes the still if one is needed, then shapes, shows and raises the window. The shape comes
// before show(), so that the window does not appear first with an outdated one. On a visible
// window it can be called again: a still already held is kept.
void RecordingRegionOverlayWindow::orderFrontRegardless() {
    if (!m_composited && m_interactive && m_still.isNull()) {
        // What lies beneath, taken once the windows we closed are gone.
        QList<QWidget*> hidden;
        // internalWinId(), unlike winId(), does not create a native window, so widgets that have
        // none are passed over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->isVisible() && w->internalWinId())
                hidden << w;
        WindowSystem::waitUntilUnmapped(hidden);
        // Without a primary screen the still stays null, and applyShape then keeps the window to
        // its frame line.
        if (QScreen* s = QGuiApplication::primaryScreen())
            m_still = s->grabWindow(0, m_screen.rootGeometry.x(), m_screen.rootGeometry.y(),
                                    m_screen.rootGeometry.width(), m_screen.rootGeometry.height())
                          .toImage();
    }
    applyShape();
    if (!isVisible())
        show();
    raise();
    WindowSystem::setInputRegion(this, m_interactive ? QList<QRect>{rect()} : QList<QRect>{});
}

// Only a shift; y still grows upwards. On a monitor whose frame starts at x 1920, a highlight at
// 2000 is at local 80. The result may lie partly or wholly outside the window when the selection
// reaches another monitor.
QRectF RecordingRegionOverlayWindow::localHighlightRect() const {
    return m_highlight.translated(-m_screen.frame.topLeft());
}

// In a window 1080 high, a point 100 below the top has local y 980.
QPointF RecordingRegionOverlayWindow::localFromWidget(const QPointF& p) const {
    return {p.x(), height() - p.y()};
}

// The origin of a y-up rectangle is its bottom edge and the widget needs the top, so the height
// comes off as well: y 100 and height 200 in a window of 1080 give 780.
QRectF RecordingRegionOverlayWindow::widgetFromLocal(const QRectF& r) const {
    return {r.x(), height() - r.y() - r.height(), r.width(), r.height()};
}

// Reads where the pointer is now, in the same global points as m_highlight, so a drag can run on
// to another monitor without its coordinates changing meaning.
QPointF RecordingRegionOverlayWindow::globalPointer() const {
    return m_space.fromRoot(QPointF(QCursor::pos()));
}

// Measures with the font drawBadge paints with; the two must stay the same or the text would not
// fit its badge.
std::optional<QRectF> RecordingRegionOverlayWindow::badgeFor(const QRectF& local, const QSizeF& size) const {
    const QString text = QuorScreenshotTheme::badgeText(size.width(), size.height());
    const QFontMetricsF metrics(QuorScreenshotTheme::badgeFont());
    return G::badgeRect(local, size, QRectF(0, 0, width(), height()), metrics.horizontalAdvance(text));
}

// The result depends on m_highlight and m_interactive, so a caller changing either takes it before
// and after and repaints both areas. It is rounded outwards, which keeps antialiased edges inside.
QRect RecordingRegionOverlayWindow::chromeDirtyRect() const {
    const QRectF local = localHighlightRect();
    const auto badge = m_interactive ? badgeFor(local, m_highlight.size()) : std::nullopt;
    return widgetFromLocal(G::chromeRect(local, badge)).toAlignedRect();
}

void RecordingRegionOverlayWindow::setAccentColor(const QColor& color) {
    m_accent = color;
    update();
}

void RecordingRegionOverlayWindow::updateHighlightRect(const QRectF& rect) {
    // Must precede the assignment: afterwards the old frame and badge could no longer be located
    // to erase them.
    const QRect before = chromeDirtyRect();
    m_highlight = rect;
    applyShape();
    if (!m_composited) {
        update();
        return;
    }
    update(before.united(chromeDirtyRect()));
}

void RecordingRegionOverlayWindow::setInteractionEnabled(bool enabled) {
    const bool changed = enabled != m_interactive;
    // Taken while the old mode still holds; on switching off, this is the rectangle that includes
    // the badge to be erased.
    const QRect before = chromeDirtyRect();
    m_interactive = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
    if (isVisible()) {
        // Without a compositor an interactive window needs its still, which orderFrontRegardless
        // takes only once m_interactive is set. A hidden window gets it when it is brought to the
        // front.
        if (enabled && !m_composited && m_still.isNull())
            orderFrontRegardless();
        WindowSystem::setInputRegion(this, enabled ? QList<QRect>{rect()} : QList<QRect>{});
    }
    if (changed) {
        applyShape();
        update(before.united(chromeDirtyRect()));
    }
    // No mouse event comes with the switch, so the cursor is chosen from where the pointer already
    // rests.
    if (!enabled)
        unsetCursor();
    else
        updateCursorFor(localFromWidget(mapFromGlobal(QCursor::pos()).toPointF()));
}

void RecordingRegionOverlayWindow::setInteractionEnabledIfNeeded(bool enabled) {
    if (enabled != m_interactive)
        setInteractionEnabled(enabled);
}

// Paint only: applyShape does not depend on the dim.
void RecordingRegionOverlayWindow::setDimEnabled(bool enabled) {
    if (m_showDim == enabled)
        return;
    m_showDim = enabled;
    update();
}

// Without a compositor a recording overlay with no border has an empty shape, so painting alone
// would not bring the line out.
void RecordingRegionOverlayWindow::showBorder() {
    m_showBorder = true;
    applyShape();
    update();
}

// When the compositor stops under a visible interactive overlay, the window first shrinks to its
// frame line and then, on a later pass of the event loop, hides, takes a still and comes back
// covering the monitor.
void RecordingRegionOverlayWindow::setComposited(bool composited) {
    if (composited == m_composited)
        return;
    m_composited = composited;
    // Dropped before applyShape, which would otherwise go on covering the monitor with an outdated
    // picture.
    m_still = QImage();
    applyShape();
    update();
    if (composited || !m_interactive || !isVisible())
        return;
    // The monitor as it is beneath, taken with this window off it, once our other windows have
    // followed the compositor too: until then their translucent parts show black.
    QTimer::singleShot(0, this, [this] {
        // Things may have changed before the timer fires: the compositor may be back, the overlay
        // hidden or passive, or the still already taken.
        if (m_composited || !m_interactive || !isVisible() || !m_still.isNull())
            return;
        // Begun before hide(), so that what hiding uncovers is already being watched. If no watch
        // comes back, the still is taken without waiting.
        const auto uncovered = WindowSystem::UncoverWatch::begin({this});
        hide();
        if (uncovered)
            uncovered->wait(m_screen.rootGeometry);
        orderFrontRegardless();
    });
}

// While it records nothing of the window may lie inside the recorded rectangle: a left-out window
// there would have the recorder compose what lies beneath it, frame by frame. Without a compositing
// manager the bounding shape is the frame line (and, while interactive, the whole monitor as it
// was); with one, everything but the rectangle, which shows through anyway. A frame line off the
// monitor leaves an empty shape.
void RecordingRegionOverlayWindow::applyShape() {
    // nullopt stands for the whole window and an empty list for nothing visible; the two must not
    // be mixed up.
    std::optional<QList<QRect>> shape;
    // The whole window may show only when it has something to show beneath the selection: the live
    // desktop through its alpha, or the still.
    if (m_interactive && (m_composited || !m_still.isNull())) {
        shape = std::nullopt;
    } else {
        // In the window's own pixels: on a scaled monitor the recorded pixels' edges need not lie on
        // whole points.
        const QRect inner = highlightPixels();
        const QRect whole(QPoint(0, 0), m_screen.rootPixels.isEmpty()
                                            ? QSize(int(std::lround(width() * devicePixelRatioF())),
                                                    int(std::lround(height() * devicePixelRatioF())))
                                            : m_screen.rootPixels.size());
        QRegion visible = m_composited   ? QRegion(whole).subtracted(QRegion(inner))
                          : m_showBorder ? frameRing(inner)
                                         : QRegion();
        // Where the selection runs on to the next monitor, the ring's far side lies outside
        // `whole` and is cut off, so no line is drawn along the shared screen edge.
        visible &= QRegion(whole);
        shape = QList<QRect>(visible.begin(), visible.end());
    }
    // The outer optional is empty until the first call, so the first shape is sent even if it is
    // nullopt. Later an equal shape is not sent again, which matters because updateHighlightRect
    // comes here each time.
    if (m_appliedShape && *m_appliedShape == shape)
        return;
    m_appliedShape = shape;
    if (shape)
        WindowSystem::setVisiblePixels(this, *shape);
    else
        WindowSystem::setVisibleRegion(this, std::nullopt);
}

// Uses the capture session's own rounding. A separate rounding here could put the frame line over
// a recorded row at a scale such as 1.25.
QRect RecordingRegionOverlayWindow::highlightPixels() const {
    return FrozenAreaCaptureSession::pixelsTouched(localHighlightRect(), devicePixelRatioF(),
                                                   m_screen.frame.height());
}

QRegion RecordingRegionOverlayWindow::frameRing(const QRect& inner) const {
    // At least one device pixel: a ratio of 1.25 gives 1, and 1.5 or 2 gives 2. With 2, an inner
    // area of 100 × 50 gets a ring measuring 104 × 54 outside.
    const int b = std::max(1, int(std::lround(G::borderWidth * devicePixelRatioF())));
    return QRegion(inner.adjusted(-b, -b, b, b)).subtracted(QRegion(inner));
}

void RecordingRegionOverlayWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QRect dirty = event->rect();
    // Source mode replaces pixels along with their alpha. Blending would darken the dim with each
    // repaint, and a transparent fill would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (!m_composited) {
        if (m_interactive && !m_still.isNull())
            p.drawImage(dirty, m_still, dirty);
        else
            p.fillRect(dirty, m_accent);
    } else {
        p.fillRect(dirty, m_showDim ? dimColor : QColor(Qt::transparent));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing);

    // Drawn from the drag's own end points rather than m_highlight, so the outline follows the
    // pointer whatever the delegate makes of the proposal.
    if (m_drag == Drag::selecting) {
        const QRectF n = G::spanned(m_newStart, m_newEnd, 1 / devicePixelRatioF());
        if (n.width() <= 0 || n.height() <= 0)
            return;
        const QRectF nl = n.translated(-m_screen.frame.topLeft());
        const QRectF visible = widgetFromLocal(nl).intersected(rect());
        if (visible.isEmpty())
            return;
        // Only with a compositor: without one, a transparent fill would wipe out the still instead
        // of showing the desktop.
        if (m_composited) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(visible, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        // Without handles drawChrome returns before its badge, hence the separate drawBadge.
        drawChrome(p, nl, n.size(), false);
        drawBadge(p, nl, n.size());
        return;
    }
    const QRectF local = localHighlightRect();
    const QRectF visible = widgetFromLocal(local).intersected(QRectF(rect()));
    if (visible.isEmpty())
        return;
    if (!m_interactive) {
        // While it records: the hole is the recorded pixels and the frame line lies just outside
        // them, in this window's own pixels (without a compositing manager the shape draws both).
        if (!m_composited)
            return;
        // The scale cancels the painter's own ratio (0.8 × 1.25 = 1), so one unit is one device
        // pixel and the whole-number rectangles below land exactly, with no antialiased edge
        // reaching into the recorded area.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setWorldTransform(QTransform::fromScale(1 / devicePixelRatioF(), 1 / devicePixelRatioF()));
        p.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect inner = highlightPixels();
        // With the dim off the background is already transparent, so there is no hole to cut.
        if (m_showDim)
            p.fillRect(inner, Qt::transparent);
        if (m_showBorder)
            for (const QRect& r : frameRing(inner))
                p.fillRect(r, m_accent);
        return;
    }
    if (m_showDim && m_composited) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(visible.intersected(QRectF(dirty)), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (m_showBorder && (m_composited || m_interactive))
        drawChrome(p, local, m_highlight.size(), m_interactive);
}

void RecordingRegionOverlayWindow::drawChrome(QPainter& p, const QRectF& local, const QSizeF& size,
                                              bool handles) const {
    // The pen is centred on its path, so the path moves out by half a line. For a selection edge
    // at x 100 the line is centred on 99.5 and covers 99 to 100, outside the selection.
    const double half = G::borderWidth / 2;
    const QRectF outer = local.adjusted(-half, -half, half, half);
    p.setPen(QPen(m_accent, G::borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRect(widgetFromLocal(outer));
    if (!handles)
        return;
    for (RecordingResizeHandle h : G::drawingOrder) {
        const QPointF c = G::handlePoint(h, outer);
        const QPointF w(c.x(), height() - c.y());
        p.setPen(QPen(Qt::white, G::handleRimWidth));
        p.setBrush(m_accent);
        p.drawEllipse(w, G::handleDiameter / 2, G::handleDiameter / 2);
    }
    drawBadge(p, local, size);
}

void RecordingRegionOverlayWindow::drawBadge(QPainter& p, const QRectF& local, const QSizeF& size) const {
    const auto badge = badgeFor(local, size);
    // No badge for a selection too small to have one, nor when it falls wholly outside this
    // window, as when the top edge is on another monitor.
    if (!badge || !badge->intersects(QRectF(0, 0, width(), height())))
        return;
    const QRectF r = widgetFromLocal(*badge);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, QuorScreenshotTheme::badgeCornerRadius, QuorScreenshotTheme::badgeCornerRadius);
    p.setFont(QuorScreenshotTheme::badgeFont());
    p.setPen(badgeTextColor);
    p.drawText(r.adjusted(G::badgePadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QuorScreenshotTheme::badgeText(size.width(), size.height()));
}

// Tests handle, inside and outside in the same order as mousePressEvent; if they differed, the
// cursor would promise another drag than the press starts.
void RecordingRegionOverlayWindow::updateCursorFor(const QPointF& local) {
    if (!m_interactive) {
        unsetCursor();
        return;
    }
    const QRectF selection = localHighlightRect();
    if (const auto handle = G::handleAt(local, selection))
        setCursor(cursorFor(*handle));
    else if (selection.contains(local))
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::CrossCursor);
}

void RecordingRegionOverlayWindow::mousePressEvent(QMouseEvent* event) {
    if (!m_interactive)
        return;
    if (event->button() == Qt::RightButton) {
        if (interactionDelegate)
            interactionDelegate->overlayDidRequestCancel(this);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Hit tests use this window's points; the drag itself uses global ones, which stay valid on
    // other monitors.
    const QPointF local = localFromWidget(event->position());
    const QPointF global = globalPointer();
    // The press's implicit grab keeps the pointer here across monitors; take it for every master
    // pointer, so the drag goes on over windows of other clients too.
    WindowSystem::confirmPointerGrab(this);
    if (const auto handle = G::handleAt(local, localHighlightRect())) {
        m_drag = Drag::resizing;
        m_handle = *handle;
        // Each move applies the whole distance from the press to this rectangle, so clamping in
        // one step does not carry into the next.
        m_resizeStartRect = m_highlight;
        m_resizeStartPoint = global;
        setCursor(cursorFor(*handle));
    } else if (localHighlightRect().contains(local)) {
        m_drag = Drag::moving;
        // Keeps the grabbed spot under the pointer: pressed at x 340 on a highlight starting at
        // 300, the offset is 40, and a pointer at 500 puts the origin at 460.
        m_dragOffset = global - m_highlight.topLeft();
        setCursor(Qt::ClosedHandCursor);
    } else {
        m_drag = Drag::selecting;
        // With equal ends the span is a single pixel, so a click that does not move stays under
        // the size the release asks for.
        m_newStart = m_newEnd = global;
        setCursor(Qt::CrossCursor);
    }
}

void RecordingRegionOverlayWindow::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == Drag::none) {
        updateCursorFor(localFromWidget(event->position()));
        return;
    }
    const QPointF global = globalPointer();
    const QRectF desktop = m_desktopFrame ? m_desktopFrame() : QRectF();
    switch (m_drag) {
    case Drag::resizing:
        if (interactionDelegate)
            interactionDelegate->overlayDidResizeRegion(
                this, G::resizedRect(m_handle, m_resizeStartRect, global - m_resizeStartPoint, desktop));
        break;
    case Drag::selecting: {
        const QRectF before = G::spanned(m_newStart, m_newEnd, 1 / devicePixelRatioF());
        m_newEnd = global;
        const QRectF n = G::spanned(m_newStart, m_newEnd, 1 / devicePixelRatioF());
        // While the drag runs, the new rectangle is reported as a resize; overlayDidReselect comes
        // only at the release.
        if (n.width() > 0 && n.height() > 0 && interactionDelegate)
            interactionDelegate->overlayDidResizeRegion(this, n);
        Q_UNUSED(before);
        update();
        break;
    }
    case Drag::moving:
        if (interactionDelegate)
            interactionDelegate->overlayDidMoveRegion(
                this, G::movedRect(global - m_dragOffset, m_highlight.size(), desktop));
        break;
    case Drag::none:
        break;
    }
}

void RecordingRegionOverlayWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_drag == Drag::none)
        return;
    const Drag drag = m_drag;
    // Cleared before the delegate is called, so that a repaint or an update it causes already sees
    // the drag as over.
    m_drag = Drag::none;
    switch (drag) {
    case Drag::resizing:
        if (interactionDelegate)
            interactionDelegate->overlayDidFinishResizing(this);
        updateCursorFor(localFromWidget(mapFromGlobal(QCursor::pos()).toPointF()));
        break;
    case Drag::selecting: {
        m_newEnd = globalPointer();
        const QRectF n = G::spanned(m_newStart, m_newEnd, 1 / devicePixelRatioF());
        // Both sides must exceed 5 points: a drag of 20 × 4 is not announced as a new selection.
        if (n.width() > 5 && n.height() > 5 && interactionDelegate)
            interactionDelegate->overlayDidReselect(this, n);
        if (!m_composited)
            applyShape();
        // Needed even if nothing was announced: the outline of the drag has to give way to
        // m_highlight.
        update();
        break;
    }
    case Drag::moving:
        setCursor(Qt::OpenHandCursor);
        if (interactionDelegate)
            interactionDelegate->overlayDidFinishMoving(this);
        break;
    case Drag::none:
        break;
    }
}

// A drag may leave the window for another monitor, and its cursor has to last until the release.
void RecordingRegionOverlayWindow::leaveEvent(QEvent*) {
    if (m_drag == Drag::none)
        unsetCursor();
}
