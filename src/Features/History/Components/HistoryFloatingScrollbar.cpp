/*
 * Draws a thumb that follows the scroll controller and turns thumb drags back into scroll
 * requests. Controller signals, pointer events and the hide timer set or clear the hover, drag and
 * scroll flags; visibilityMayHaveChanged reduces these to one shown state and fades the opacity
 * that paintEvent draws with. A drag does not move the thumb itself: it calls scrollTo, and the
 * thumb is drawn from whatever offset the controller then holds. The controller is a raw pointer
 * used without a null check, so it has to be valid for as long as the widget uses it.
 */
#include "HistoryFloatingScrollbar.h"

#include "Features/History/HistoryPalette.h"
#include "HistoryScrollController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

HistoryFloatingScrollbar::HistoryFloatingScrollbar(HistoryScrollController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("historyFloatingScrollbar"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(hideDelayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &HistoryFloatingScrollbar::hideIfIdle);
    m_fade.setDuration(220);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
    // Taking the present offset as the baseline keeps a grid that is already scrolled from
    // counting as freshly scrolled at the next signal.
    m_lastOffset = controller->offset();
    connect(controller, &HistoryScrollController::offsetChanged, this,
            &HistoryFloatingScrollbar::offsetChanged);
    // New content or viewport sizes can make the grid scrollable or not, and they resize the thumb
    // even when the offset stays put.
    connect(controller, &HistoryScrollController::geometryChanged, this, [this] {
        visibilityMayHaveChanged();
        update();
    });
}

void HistoryFloatingScrollbar::setScale(double scale) {
    m_scale = scale;
    update();
}

void HistoryFloatingScrollbar::setDark(bool dark) {
    m_dark = dark;
    update();
}

// The thumb takes the share of the track that the viewport takes of the content: 400 visible of
// 1600 gives 100. With 8000 of content the result would be 20, so the minimum of 40 applies.
double HistoryFloatingScrollbar::thumbHeight(double visibleHeight, double contentHeight) {
    if (visibleHeight > 0 && contentHeight > 0)
        return std::max(visibleHeight * visibleHeight / contentHeight, thumbMinHeight);
    return thumbMinHeight;
}

double HistoryFloatingScrollbar::thumbOffset(double offset, double visibleHeight, double contentHeight) {
    const double maxOffset = std::max(contentHeight - visibleHeight, 0.0);
    if (maxOffset <= 0)
        return 0;
    // The thumb only has the track minus its own length to travel while the content travels
    // maxOffset. With 400 visible of 1600, offset 600 is half of 1200, so the thumb's top is at
    // half of 300, which is 150.
    return (visibleHeight - thumbHeight(visibleHeight, contentHeight)) * (offset / maxOffset);
}

std::optional<double> HistoryFloatingScrollbar::dragTarget(double startOffset, double dy, double scale,
                                                           double visibleHeight, double contentHeight) {
    // The inverse of thumbOffset. With 400 visible of 1600 and a scale of 2, a drag of 60 is 30
    // points on a 300-point track, a tenth of it, and so adds 120 to the offset. When the thumb
    // fills the viewport there is no track to divide by, and no target is returned.
    const double track = visibleHeight - thumbHeight(visibleHeight, contentHeight);
    if (track <= 0)
        return std::nullopt;
    const double maxOffset = std::max(contentHeight - visibleHeight, 0.0);
    return startOffset + (dy / std::max(scale, 0.01)) / track * maxOffset;
}

bool HistoryFloatingScrollbar::isShown() const {
    return m_controller->isScrollable() && (m_isHovering || m_isDragging || m_isScrolling);
}

void HistoryFloatingScrollbar::visibilityMayHaveChanged() {
    const bool shown = isShown();
    // While hidden it takes no pointer: neither hovering nor dragging can reveal it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // Only a change of state starts a fade; otherwise every scroll step would restart it.
    if (shown == m_wasShown)
        return;
    m_wasShown = shown;
    m_fade.stop();
    // Starting from the current opacity lets a fade that is reversed halfway go on without a jump.
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(shown ? 1.0 : 0.0);
    m_fade.start();
}

void HistoryFloatingScrollbar::offsetChanged() {
    if (m_controller->offset() == m_lastOffset)
        return;
    m_lastOffset = m_controller->offset();
    m_isScrolling = true;
    startScrollHideTimer();
    visibilityMayHaveChanged();
    update();
}

void HistoryFloatingScrollbar::startScrollHideTimer() {
    // Starting a running QTimer restarts it, so the full delay is counted again from the latest
    // event.
    m_hideTimer.start();
}

void HistoryFloatingScrollbar::hideIfIdle() {
    // Returning here leaves m_isScrolling set, which keeps the bar shown after the pointer leaves
    // or the drag ends. Both of those events restart the timer, and its next timeout clears the
    // flag.
    if (m_isHovering || m_isDragging)
        return;
    m_isScrolling = false;
    visibilityMayHaveChanged();
}

QRectF HistoryFloatingScrollbar::thumbRect() const {
    const double visible = m_controller->visibleHeight(), content = m_controller->contentHeight();
    return QRectF(trackWidth - thumbWidth, thumbOffset(m_controller->offset(), visible, content), thumbWidth,
                  thumbHeight(visible, content));
}

void HistoryFloatingScrollbar::paintEvent(QPaintEvent*) {
    if (m_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // The track is as tall as the grid's viewport; the widget is that tall in pixels.
    p.scale(m_scale, height() / std::max(m_controller->visibleHeight(), 1.0));
    const double alpha = m_isDragging ? (m_dark ? 0.45 : 0.35)
                                      : (m_isHovering ? (m_dark ? 0.35 : 0.28) : (m_dark ? 0.28 : 0.22));
    const QColor color = m_dark ? HistoryPalette::white(alpha) : HistoryPalette::black(alpha);
    QPainterPath thumb;
    thumb.addRoundedRect(thumbRect(), thumbWidth / 2, thumbWidth / 2);
    p.fillPath(thumb, color);
}

void HistoryFloatingScrollbar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_isHovering = true;
    visibilityMayHaveChanged();
    update();
}

void HistoryFloatingScrollbar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_isHovering = false;
    startScrollHideTimer();
    update();
}

void HistoryFloatingScrollbar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Undoes paintEvent's vertical scaling so that the press can be compared with thumbRect: in a
    // widget 800 pixels tall showing 400 points, pixel 300 is point 150.
    const double y =
        event->position().y() * std::max(m_controller->visibleHeight(), 1.0) / std::max(height(), 1);
    const QRectF thumb = thumbRect();
    // Only the vertical position is tested, so the thumb can be grabbed across the whole width of
    // the widget.
    if (y < thumb.top() || y > thumb.bottom())
        return; // the track only hovers; the thumb drags
    m_isDragging = true;
    m_dragStartOffset = m_controller->offset();
    // Each move is measured from the press, not from the previous move, so the rounding of single
    // scroll steps does not add up.
    m_dragStartY = event->globalPosition().y();
    mouseMoveEvent(event);
}

void HistoryFloatingScrollbar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_isDragging)
        return;
    // Screen distance; the panel's content is drawn scaled.
    const double dy = event->globalPosition().y() - m_dragStartY;
    if (const std::optional<double> target = dragTarget(
            m_dragStartOffset, dy, m_scale, m_controller->visibleHeight(), m_controller->contentHeight()))
        m_controller->scrollTo(*target);
    update();
}

void HistoryFloatingScrollbar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_isDragging)
        return;
    m_isDragging = false;
    startScrollHideTimer();
    update();
}
