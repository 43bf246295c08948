#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <expected>
#include <memory>
#include <optional>

// Why an accessibility request failed. The values follow the platform error codes that the
// capture engine's log lines carry.
enum class AccessibilityError : int {
    failure = -25200,        // the request could not be sent or answered
    cannotComplete = -25204, // the application did not answer in time
    apiDisabled = -25211,    // no accessibility bus, or toolkit accessibility is off
    noValue = -25212,        // nothing at that point
};

// What one element reports about itself. Geometry is in X root coordinates (y down), points.
struct AccessibleElementDescription {
    std::optional<QString> role; // AT-SPI role name ("push button", "frame", "application")
    std::optional<QPointF> position;
    std::optional<QSizeF> size;
    std::optional<QSizeF> windowSize; // size of the top-level window that holds the element

    bool operator==(const AccessibleElementDescription&) const = default;
};

// One element of another application's accessibility tree. Its calls block until the application
// has answered (or timed out) and may come from any thread.
class AccessibleElement {
public:
    virtual ~AccessibleElement() = default;
    virtual AccessibleElementDescription describe() = 0;
    virtual std::shared_ptr<AccessibleElement> parent() = 0;
};

// The accessibility trees of the running applications (AT-SPI on Linux).
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // The process-wide implementation the application installed (a test installs its double); one
    // that reads nothing until then.
    static Accessibility& shared();
    static void setSharedOverride(Accessibility* accessibility);

    // Whether other applications' elements can be read: an accessibility bus is reachable and
    // toolkit accessibility is switched on, so applications publish their trees.
    virtual bool isTrusted() = 0;
    // Switches toolkit accessibility on for applications started from now on (the system's form of
    // granting access); does not wait for them.
    virtual void requestTrust() = 0;
    // The deepest element at a point (root coordinates), searched in the application with that
    // process id, or in every application when absent.
    // A window of ours with this accessible name (its title) is looked through: the overlays that
    // cover every display while an element is picked, above the windows of ours it is picked in.
    virtual std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
    elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) = 0;

    static constexpr char lookedThroughWindowName[] = "Smart element";
};
