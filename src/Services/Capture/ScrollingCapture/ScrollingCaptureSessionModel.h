#pragma once

#include <QObject>
#include <QRectF>
#include <QString>
#include <optional>

class UserDefaults;

enum class ScrollingCapturePhase { ready, capturing, stopped, finalizing, saving };

enum class ScrollingCaptureMessage {
    scrollOrAutoscrollHint,
    reachedBottom,
    scrollingTooFast,
    maximumSizeReached,
    scrollVertically,
    unableToRecognize,
    unableToScrollshot,
    accessibilityRequired
};
QString text(ScrollingCaptureMessage message);

// The one preference of the feature: whether guidance hints are shown. Read on every use.
namespace ScrollingCaptureConfiguration {
inline const QString showHintsKey = QStringLiteral("scrollingCapture.showHints");
bool showHints(const UserDefaults& defaults);
} // namespace ScrollingCaptureConfiguration

// The observable record of one session, written by the coordinator, read by the chrome. Every
// write goes through `assign`, so an equal value announces nothing. Main thread.
class ScrollingCaptureSessionModel : public QObject {
    Q_OBJECT
public:
    explicit ScrollingCaptureSessionModel(QRectF selectedRect, QObject* parent = nullptr);

    QRectF selectedRect; // global y-up points; not announced

    ScrollingCapturePhase phase() const { return m_phase; }
    std::optional<ScrollingCaptureMessage> message() const { return m_message; }
    qint64 acceptedFrameCount() const { return m_acceptedFrameCount; }
    bool isAutoScrolling() const { return m_isAutoScrolling; }
    bool isAutoScrollStopping() const { return m_isAutoScrollStopping; }
    bool isHelpVisible() const { return m_isHelpVisible; }

    void setPhase(ScrollingCapturePhase v) { assign(m_phase, v); }
    void setMessage(std::optional<ScrollingCaptureMessage> v) { assign(m_message, v); }
    void setAcceptedFrameCount(qint64 v) { assign(m_acceptedFrameCount, v); }
    void setAutoScrolling(bool v) { assign(m_isAutoScrolling, v); }
    void setAutoScrollStopping(bool v) { assign(m_isAutoScrollStopping, v); }
    void setHelpVisible(bool v) { assign(m_isHelpVisible, v); }

    bool isInteractionLocked() const {
        return m_phase == ScrollingCapturePhase::finalizing || m_phase == ScrollingCapturePhase::saving;
    }
    bool canFinishCapture() const {
        return m_phase == ScrollingCapturePhase::capturing || m_phase == ScrollingCapturePhase::stopped;
    }
    bool canToggleAutoScroll() const {
        if (m_isAutoScrollStopping)
            return false;
        return m_phase == ScrollingCapturePhase::capturing && (m_isAutoScrolling || m_acceptedFrameCount > 0);
    }

Q_SIGNALS:
    // Before any published field changes (the field still holds its old value).
    void willChange();
    // After the change, for views that redraw from the new values.
    void changed();

private:
    template <typename T> void assign(T& field, const T& value) {
        if (field == value)
            return;
        Q_EMIT willChange();
        field = value;
        Q_EMIT changed();
    }

    ScrollingCapturePhase m_phase = ScrollingCapturePhase::ready;
    std::optional<ScrollingCaptureMessage> m_message;
    qint64 m_acceptedFrameCount = 0;
    bool m_isAutoScrolling = false;
    bool m_isAutoScrollStopping = false;
    bool m_isHelpVisible = false;
};
