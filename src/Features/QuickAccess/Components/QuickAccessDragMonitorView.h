#pragma once

#include "Features/QuickAccess/Models/QuickAccessCardDragPolicy.h"
#include "Features/QuickAccess/Models/QuickAccessSwipe.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class QMimeData;
class QTimer;
class QWidget;

// Watches the mouse and wheel events of a view and its children, never consuming one, and
// recognises a swipe toward the stack's edge, a file drag of the capture (a `text/uri-list`
// drag offering copy only) and a two-finger swipe. X11 touchpads send wheel events without
// phases, so a two-finger swipe ends after a short pause.
class QuickAccessDragMonitorView : public QObject {
    Q_OBJECT
public:
    static constexpr int trackpadIdleEndMs = 120;
    static constexpr QSize dragImageSize{120, 75};

    explicit QuickAccessDragMonitorView(QWidget* view);
    ~QuickAccessDragMonitorView() override;

    QUrl fileURL;
    QImage thumbnail;
    double dismissDirection = 1;
    bool dragDropEnabled = true;
    bool dragOnly = false;
    std::optional<QuickAccessDragScrollAxis> reservedScrollAxis;
    bool twoFingerSwipeToDismissEnabled = true;
    QuickAccessTrackpadSwipeMode swipeMode = QuickAccessTrackpadSwipeMode::inverted;
    double swipeSensitivity = 1;
    std::function<void()> onDragStarted;
    std::function<void(bool success)> onDragEnded;
    std::function<void(double translation)> onSwipeChanged;
    std::function<void(double translation, double velocity)> onSwipeEnded;
    // Runs the drag session (taking the data) and returns whether the drop was accepted. The default runs a
    // QDrag; tests put their own in.
    std::function<bool(QMimeData* data, const QImage& preview, QPoint hotSpot)> runDrag;

    // The steps the event filter takes, in the view's coordinates and seconds.
    void press(QPointF position, double timestamp, Qt::KeyboardModifiers modifiers);
    void drag(QPointF position, double timestamp);
    void release(QPointF position);
    // `delta` in pixels when `precise`; `ended` and `cancelled` for the phases that X11 has.
    void scroll(QPointF position, QPointF delta, bool precise, Qt::KeyboardModifiers modifiers,
                double timestamp, bool began = false, bool ended = false, bool cancelled = false,
                bool momentum = false);

    QuickAccessCardDragIntent gestureIntent() const { return m_gestureIntent; }
    bool isDragging() const { return m_isDragging; }
    bool isTrackpadSwipeTracking() const { return m_isTrackpadSwipeTracking; }

    static QImage dragImage(const QImage& thumbnail);
    // The thumbnail stretched over `size` at `opacity`: the picture a file drag carries.
    static QImage dragImage(const QImage& thumbnail, QSize size, double opacity);
    // A copy-only drag of `data` from `source`; true when a drop took it.
    static bool runCopyDrag(QWidget* source, QMimeData* data, const QImage& preview, QPoint hotSpot);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    void resetTracking();
    void updateVelocity(double translation, double timestamp);
    void resetTrackpadSwipe();
    void finishTrackpadSwipe(bool cancelled);
    void beginFileDrag();

    QPointer<QWidget> m_view;
    bool m_isDragging = false;
    std::optional<QPointF> m_mouseDownLocation;
    QuickAccessCardDragIntent m_gestureIntent = QuickAccessCardDragIntent::undetermined;
    std::optional<std::pair<double, double>> m_lastDragSample;
    double m_latestVelocity = 0;
    bool m_isTrackpadSwipeTracking = false;
    double m_accumulatedTrackpadSwipeX = 0;
    std::optional<std::pair<double, double>> m_lastTrackpadSwipeSample;
    double m_latestTrackpadSwipeVelocity = 0;
    QTimer* m_trackpadIdle;
};
