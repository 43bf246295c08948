#pragma once

#include "AXElementSnapshot.h"
#include "Platform/Foundation/Setting.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class Accessibility;
class UserDefaults;

// What the smart-element capture controller holds of the query service.
class SmartElementQueryProviding {
public:
    virtual ~SmartElementQueryProviding() = default;
    // The element detected publisher: `receiver` gets every rectangle (or none) on the main
    // thread while `context` lives, until the connection is cut.
    virtual QMetaObject::Connection
    subscribeToElementDetected(QObject* context, std::function<void(std::optional<QRectF>)> receiver) = 0;
    virtual bool ensureAccessibilityPermission() = 0;
    // The same for a capture the person asked for themselves: an earlier "Not Now" asks again,
    // since nothing else would tell them why the capture does not start.
    virtual bool askForAccessibilityPermission() { return ensureAccessibilityPermission(); }
    virtual void updateMouseLocation(std::optional<qint32> pid) = 0;
    virtual void cancelPendingQueries() = 0;
};

// Turns pointer positions into element rectangles: the newest position of each throttle interval
// is queried off the main thread, walked up to a meaningful element and published on the main
// thread in the screens' bottom-left space; an absent rectangle means no element.
class SmartElementQueryService : public QObject, public SmartElementQueryProviding {
    Q_OBJECT
public:
    using DisplaysProvider = std::function<std::vector<CaptureDisplay>()>;

    SmartElementQueryService(std::shared_ptr<AXSnapshotProviding> snapshotProvider,
                             std::function<bool()> permissionChecker, int debounceMilliseconds,
                             DisplaysProvider displays, QObject* parent = nullptr);
    ~SmartElementQueryService() override;
    static SmartElementQueryService& shared();

    // A point in the top-left global space (origin at the primary display's top-left, y down).
    void updateLocation(QPointF point, std::optional<qint32> pid);
    void updateMouseLocation(std::optional<qint32> pid) override;
    void cancelPendingQueries() override;
    bool ensureAccessibilityPermission() override;
    bool askForAccessibilityPermission() override;
    QMetaObject::Connection
    subscribeToElementDetected(QObject* context,
                               std::function<void(std::optional<QRectF>)> receiver) override {
        // Each capture listens anew: it hears the element the last one ended on too, and no answer
        // to a question an earlier one asked.
        beginOperation();
        m_hasEmittedAtLeastOnce = false;
        m_lastEmittedRect.reset();
        return connect(this, &SmartElementQueryService::elementDetected, context, std::move(receiver));
    }

    int permissionDeniedLogCount() const;

    // Before the desktop's accessibility is turned on for the queries, the user is asked once:
    // "turnOn" or "declined", kept here. A declined desktop is left as it was.
    static constexpr Setting<QString> accessibilityAnswerSetting{"smartElement.accessibilityAnswer", ""};
    struct PermissionPrompt {
        Accessibility* accessibility = nullptr;
        UserDefaults* defaults = nullptr;
        // Shows the question without waiting; `answered` gets true for "Turn On".
        std::function<void(std::function<void(bool turnOn)> answered)> ask;
    };
    void setPermissionPrompt(PermissionPrompt prompt) { m_prompt = std::move(prompt); }

Q_SIGNALS:
    // The element detected publisher; always sent on the main thread.
    void elementDetected(std::optional<QRectF> rect);

private:
    PermissionPrompt m_prompt;
    bool ensurePermission(bool askAgainAfterDecline);
    // What the queries on the pool threads use; they hold it, not the service.
    struct QueryState;

    void startQuery(QPointF point, std::optional<qint32> pid);
    void emitRect(std::optional<QRectF> rect);
    // A new capture, or the end of one: answers to the questions asked before are dropped.
    void beginOperation();

    std::shared_ptr<QueryState> m_state;
    QTimer m_throttle;
    std::optional<std::pair<QPointF, std::optional<qint32>>> m_latest;
    // Each answer is published only in the operation (capture) that asked for it.
    quint64 m_operation = 0;
    std::optional<QRectF> m_lastEmittedRect;
    bool m_hasEmittedAtLeastOnce = false;
};
