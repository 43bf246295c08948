#pragma once

#include <QCoroTask>
#include <QRectF>
#include <QWidget>
#include <functional>

// The round 3-2-1 badge in the middle of the area about to be recorded. It takes no input; the
// owner cancels it, and the count then ends within one 100 ms slice. See-through under a
// compositing manager, opaque and shaped to its disc without one, it follows one that starts or
// stops.
class RecordingCountdownWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr double diameter = 120;
    // Waits the given milliseconds; the default is a single-shot timer.
    using Sleep = std::function<QCoro::Task<void>(int)>;
    // Milliseconds of a monotonic clock; the default is the steady clock.
    using Clock = std::function<qint64()>;

    // `centerRoot` is the area's centre in root coordinates.
    RecordingCountdownWindow(QPointF centerRoot, bool composited, Sleep sleep = {}, Clock clock = {});

    // Shows `from`, …, 1, one second each, then hides the window: true unless cancelled.
    QCoro::Task<bool> run(int from);
    void cancel() { m_isCancelled = true; }
    bool isCancelled() const { return m_isCancelled; }
    int value() const { return m_value; }

    // The badge as it looks now, for the tests.
    QImage renderBadge(qreal devicePixelRatio = 1) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyShape();
    void paintBadge(QPainter& p) const;

    Sleep m_sleep;
    Clock m_clock;
    bool m_composited;
    int m_value = 3;
    bool m_isCancelled = false;
};
