/*
 * Turns the mouse and wheel input of a card's widget tree into gestures and reports them through
 * callbacks. The event filter maps each position to the view and each time to seconds, then feeds
 * press(), drag(), release() and scroll(). A press has to come first, since drag() does nothing
 * without a stored press location; the first decisive movement then fixes the intent for the rest
 * of that press. Two-finger swipes keep separate state, closed by finishTrackpadSwipe() from an
 * end phase, a cancelling condition or the idle timer. A file drag blocks inside beginFileDrag(),
 * and m_isDragging holds the other gestures off meanwhile.
 */
#include "QuickAccessDragMonitorView.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QChildEvent>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

QuickAccessDragMonitorView::QuickAccessDragMonitorView(QWidget* view)
    : QObject(view), m_view(view), m_trackpadIdle(new QTimer(this)) {
    m_trackpadIdle->setSingleShot(true);
    m_trackpadIdle->setInterval(trackpadIdleEndMs);
    // A pause counts as lifting the fingers, not as cancelling, so the distance and speed reached
    // so far decide whether the card is dismissed.
    connect(m_trackpadIdle, &QTimer::timeout, this, [this] { finishTrackpadSwipe(false); });
    watch(view);
    runDrag = [this](QMimeData* data, const QImage& preview, QPoint hotSpot) {
        return runCopyDrag(m_view.data(), data, preview, hotSpot);
    };
}

QuickAccessDragMonitorView::~QuickAccessDragMonitorView() = default;

// Mouse and wheel events go to the innermost widget first, so the filter has to sit on the whole
// tree and not on the view alone. Children added later are picked up by the ChildAdded case.
void QuickAccessDragMonitorView::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            watch(child);
}

bool QuickAccessDragMonitorView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_view)
        return false;
    // Positions arrive relative to the widget that got the event. Mapped to the view, a press on a
    // child and a later move on another one can be subtracted from each other.
    auto toView = [&](QPointF p) { return widget->mapTo(m_view.data(), p); };
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            watch(child);
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            press(toView(e->position()), e->timestamp() / 1000.0, e->modifiers());
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton)
            drag(toView(e->position()), e->timestamp() / 1000.0);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            release(toView(e->position()));
        break;
    }
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        // A pixel delta marks a precise device. Otherwise the angle, in eighths of a degree,
        // becomes degrees: a wheel notch of 120 gives 15.
        const bool precise = !e->pixelDelta().isNull();
        const QPointF delta = precise ? QPointF(e->pixelDelta()) : QPointF(e->angleDelta()) / 8.0;
        // The false is `cancelled`: no wheel phase maps to it here, so only direct callers of
        // scroll() can set it.
        scroll(toView(e->position()), delta, precise, e->modifiers(), e->timestamp() / 1000.0,
               e->phase() == Qt::ScrollBegin, e->phase() == Qt::ScrollEnd, false,
               e->phase() == Qt::ScrollMomentum);
        break;
    }
    default:
        break;
    }
    return false; // the monitor never takes an event from the card
}

void QuickAccessDragMonitorView::resetTracking() {
    m_mouseDownLocation.reset();
    m_lastDragSample.reset();
    m_gestureIntent = QuickAccessCardDragIntent::undetermined;
    m_latestVelocity = 0;
}

void QuickAccessDragMonitorView::press(QPointF position, double timestamp, Qt::KeyboardModifiers modifiers) {
    // A Control-click belongs to the context menu.
    if (modifiers & Qt::ControlModifier) {
        resetTracking();
        return;
    }
    // A press outside the view leaves the tracking state as it was.
    if (!m_view || !QRectF(m_view->rect()).contains(position))
        return;
    m_mouseDownLocation = position;
    m_gestureIntent = QuickAccessCardDragIntent::undetermined;
    m_latestVelocity = 0;
    // The press itself is the first sample, at translation 0, so the first move already yields a
    // velocity.
    m_lastDragSample = std::pair{timestamp, 0.0};
}

void QuickAccessDragMonitorView::updateVelocity(double translation, double timestamp) {
    if (m_lastDragSample && timestamp - m_lastDragSample->first > 0)
        m_latestVelocity = (translation - m_lastDragSample->second) / (timestamp - m_lastDragSample->first);
    m_lastDragSample = std::pair{timestamp, translation};
}

void QuickAccessDragMonitorView::drag(QPointF position, double timestamp) {
    if (!m_mouseDownLocation || m_isDragging)
        return;
    const double dx = position.x() - m_mouseDownLocation->x();
    const double dy = position.y() - m_mouseDownLocation->y();
    updateVelocity(dx, timestamp);
    // The intent is chosen once per press. After that only swipeToDismiss still reacts to moves,
    // so a gesture given to scrolling or to a file drag cannot turn into a swipe halfway.
    if (m_gestureIntent == QuickAccessCardDragIntent::undetermined) {
        if (dragOnly) {
            if (!dragDropEnabled)
                return;
            // Scrolling is asked first, so a movement that both rules would accept goes to the
            // scroll area and not to a drag.
            if (QuickAccessCardDragPolicy::isPrimaryScrollGesture(dx, dy, reservedScrollAxis)) {
                m_gestureIntent = QuickAccessCardDragIntent::reservedForScroll;
            } else if (QuickAccessCardDragPolicy::shouldBeginDirectDrag(dx, dy, reservedScrollAxis)) {
                m_gestureIntent = QuickAccessCardDragIntent::dragToApp;
                beginFileDrag();
            }
            return;
        }
        // Only the horizontal distance counts here. An undetermined answer is asked again at the
        // next move, still measured from the press.
        m_gestureIntent = QuickAccessCardDragPolicy{dismissDirection}.intent(dx);
        if (m_gestureIntent == QuickAccessCardDragIntent::dragToApp) {
            // With dragging disabled the intent stays dragToApp, so the rest of this press does
            // nothing.
            if (dragDropEnabled)
                beginFileDrag();
            return;
        }
        if (m_gestureIntent == QuickAccessCardDragIntent::undetermined)
            return;
    }
    if (m_gestureIntent == QuickAccessCardDragIntent::swipeToDismiss && onSwipeChanged)
        onSwipeChanged(dx);
}

// The distance is taken at the release point, but the velocity is that of the last move. The
// callback runs before the reset because it needs the press location.
void QuickAccessDragMonitorView::release(QPointF position) {
    if (m_mouseDownLocation && m_gestureIntent == QuickAccessCardDragIntent::swipeToDismiss && onSwipeEnded)
        onSwipeEnded(position.x() - m_mouseDownLocation->x(), m_latestVelocity);
    resetTracking();
}

void QuickAccessDragMonitorView::resetTrackpadSwipe() {
    m_isTrackpadSwipeTracking = false;
    m_accumulatedTrackpadSwipeX = 0;
    m_lastTrackpadSwipeSample.reset();
    m_latestTrackpadSwipeVelocity = 0;
    m_trackpadIdle->stop();
}

void QuickAccessDragMonitorView::finishTrackpadSwipe(bool cancelled) {
    // With no swipe under way no callback is sent, so scroll() may call this for every event it
    // rejects.
    if (!m_isTrackpadSwipeTracking) {
        resetTrackpadSwipe();
        return;
    }
    // Copied first, because the reset clears both. Resetting before the callback also lets that
    // callback start from a clean state.
    const double translation = m_accumulatedTrackpadSwipeX, velocity = m_latestTrackpadSwipeVelocity;
    resetTrackpadSwipe();
    if (!onSwipeEnded)
        return;
    // A swipe that falls short still reports its end, with zeros, so the receiver can put the card
    // back.
    if (!cancelled && QuickAccessTrackpadSwipeHelpers::shouldDismiss(translation, velocity))
        onSwipeEnded(translation, velocity);
    else
        onSwipeEnded(0, 0);
}

void QuickAccessDragMonitorView::scroll(QPointF position, QPointF rawDelta, bool precise,
                                        Qt::KeyboardModifiers modifiers, double timestamp, bool began,
                                        bool ended, bool cancelled, bool momentum) {
    const bool inside = m_view && QRectF(m_view->rect()).contains(position);
    if (!inside || !twoFingerSwipeToDismissEnabled || m_isDragging) {
        finishTrackpadSwipe(true);
        return;
    }
    // Momentum events come after the fingers have lifted, so the swipe is judged by what it had
    // reached and the coasting adds nothing.
    if (momentum) {
        finishTrackpadSwipe(false);
        return;
    }
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        finishTrackpadSwipe(true);
        return;
    }
    if (began)
        resetTrackpadSwipe();
    auto delta = QuickAccessTrackpadSwipeHelpers::horizontalDelta(rawDelta.x(), rawDelta.y(), precise,
                                                                  swipeSensitivity);
    // A delta that yields no horizontal movement adds nothing, yet its end phase must still close
    // the swipe.
    if (!delta) {
        if (ended || cancelled)
            finishTrackpadSwipe(cancelled);
        return;
    }
    *delta *= QuickAccessSwipe::translationMultiplier(swipeMode);
    if (!m_isTrackpadSwipeTracking) {
        m_isTrackpadSwipeTracking = true;
        m_accumulatedTrackpadSwipeX = 0;
        m_latestTrackpadSwipeVelocity = 0;
        // The first event is its own starting sample, so velocity stays 0 until a later timestamp.
        // With final deltas of 20 at 1.00 s and 30 at 1.02 s, the total is 50 and the velocity (50
        // - 20) / 0.02 = 1500.
        m_lastTrackpadSwipeSample = std::pair{timestamp, 0.0};
    }
    m_accumulatedTrackpadSwipeX += *delta;
    if (m_lastTrackpadSwipeSample && timestamp - m_lastTrackpadSwipeSample->first > 0)
        m_latestTrackpadSwipeVelocity = (m_accumulatedTrackpadSwipeX - m_lastTrackpadSwipeSample->second) /
                                        (timestamp - m_lastTrackpadSwipeSample->first);
    m_lastTrackpadSwipeSample = std::pair{timestamp, m_accumulatedTrackpadSwipeX};
    if (onSwipeChanged)
        onSwipeChanged(m_accumulatedTrackpadSwipeX);
    if (ended || cancelled)
        finishTrackpadSwipe(cancelled);
    else
        m_trackpadIdle->start(); // no end phase on X11: a pause ends the swipe
}

QImage QuickAccessDragMonitorView::dragImage(const QImage& thumbnail) {
    return dragImage(thumbnail, dragImageSize, 0.8);
}

QImage QuickAccessDragMonitorView::dragImage(const QImage& thumbnail, QSize size, double opacity) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the half-transparent thumbnail would blend with
    // them.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity);
    p.drawImage(QRect(QPoint(0, 0), size), thumbnail);
    return image;
}

bool QuickAccessDragMonitorView::runCopyDrag(QWidget* source, QMimeData* data, const QImage& preview,
                                             QPoint hotSpot) {
    // On the heap, as Qt disposes of a QDrag itself after the drag. The drag also takes ownership
    // of `data`.
    auto* session = new QDrag(source);
    session->setMimeData(data);
    session->setPixmap(QPixmap::fromImage(preview));
    session->setHotSpot(hotSpot);
    return session->exec(Qt::CopyAction, Qt::CopyAction) != Qt::IgnoreAction;
}

void QuickAccessDragMonitorView::beginFileDrag() {
    if (m_isDragging || !fileURL.isLocalFile() || !m_mouseDownLocation)
        return;
    // A missing file ends the gesture here: the reset drops the press location, so further moves
    // do nothing until the next press.
    if (!QFileInfo::exists(fileURL.toLocalFile())) {
        resetTracking();
        return;
    }
    // Set before any callback or the session, whose nested event loop can deliver more mouse and
    // wheel events to this object.
    m_isDragging = true;
    if (onDragStarted)
        onDragStarted();
    auto* data = new QMimeData;
    data->setUrls({fileURL});
    const QString fileName = fileURL.fileName();
    logInfo(DiagnosticLogCategory::action, QStringLiteral("Native file drag started"),
            LogContext{{QStringLiteral("fileName"), fileName}});
    // The card, and this monitor as its child, may be deleted while the session runs. No member
    // may be touched afterwards until this pointer has been checked.
    QPointer<QuickAccessDragMonitorView> self(this);
    const bool success =
        runDrag(data, dragImage(thumbnail), QPoint(dragImageSize.width() / 2, dragImageSize.height() / 2));
    if (!self)
        return;
    m_isDragging = false;
    // The session usually swallows the button release, so the press is cleared here instead of in
    // release().
    resetTracking();
    logInfo(
        DiagnosticLogCategory::action, QStringLiteral("Native file drag ended"),
        LogContext{{QStringLiteral("operation"), QString::number(success ? 1 : 0)},
                   {QStringLiteral("success"), success ? QStringLiteral("true") : QStringLiteral("false")}});
    if (onDragEnded)
        onDragEnded(success);
}
