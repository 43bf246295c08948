/*
 * Holds the state of one capture session and announces its changes to the panels. All published
 * fields are written through setters that share one helper, which drops equal values and signals
 * before storing. The questions about what the user may do are derived from the phase and the
 * auto-scroll state on each call, so they cannot go stale.
 */
#pragma once

#include "Platform/Foundation/Setting.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <optional>

enum class ScrollingCapturePhase { ready, capturing, stopped, finalizing, saving };

enum class ScrollingCaptureMessage {
    scrollOrAutoscrollHint,
    reachedBottom,
    scrollingTooFast,
    maximumSizeReached,
    scrollVertically,
    unableToRecognize,
    unableToScrollshot,
    accessibilityRequired,
};
QString text(ScrollingCaptureMessage message);

// The observable record of one scrolling-capture session that its panels bind to. Main thread.
// `willChange` is announced before any published field changes, and only for a real change.
class ScrollingCaptureSessionModel : public QObject {
    Q_OBJECT
public:
    explicit ScrollingCaptureSessionModel(const QRectF& selectedRect, QObject* parent = nullptr);

    // A plain field: writing it emits nothing, and only the constructor normalizes it, so later
    // writers must pass a rectangle of positive size.
    QRectF selectedRect; // global y-up points, standardized; not published

    ScrollingCapturePhase phase() const { return m_phase; }
    // Empty means that there is no message to show.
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
    // False once finalizing begins, so a finish cannot be offered a second time.
    bool canFinishCapture() const {
        return m_phase == ScrollingCapturePhase::capturing || m_phase == ScrollingCapturePhase::stopped;
    }
    // Starting needs at least one accepted frame, but a running auto-scroll can be toggled off
    // without one. While a stop is under way the toggle is refused.
    bool canToggleAutoScroll() const {
        if (m_isAutoScrollStopping)
            return false;
        return m_phase == ScrollingCapturePhase::capturing && (m_isAutoScrolling || m_acceptedFrameCount > 0);
    }

Q_SIGNALS:
    // Carries no field name or value. Several setters in a row emit one signal each, so a listener
    // can meet states in between.
    void willChange();

private:
    template <typename T> void assign(T& field, const T& value) {
        if (field == value)
            return;
        // A directly connected slot still reads the old value here; a view that needs the new one
        // must read it after the setter has returned.
        Q_EMIT willChange();
        field = value;
    }

    ScrollingCapturePhase m_phase = ScrollingCapturePhase::ready;
    std::optional<ScrollingCaptureMessage> m_message;
    qint64 m_acceptedFrameCount = 0;
    bool m_isAutoScrolling = false;
    bool m_isAutoScrollStopping = false;
    bool m_isHelpVisible = false;
};

// The one preference of the feature: whether guidance hints are shown.
namespace ScrollingCaptureConfiguration {
// The hints are on until the user's stored choice says otherwise.
inline constexpr Setting<bool> showHints{"scrollingCapture.showHints", true};
} // namespace ScrollingCaptureConfiguration
