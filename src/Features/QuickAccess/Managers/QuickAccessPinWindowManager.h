#pragma once

#include "QuickAccessCollaborators.h"
#include "Shared/Models/QuickAccessItem.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;
class QuickAccessPinWindow;
class QuickAccessPinWindowState;

// The pinned screenshot windows, one per quick-access item: opening, refreshing and closing
// them, their animated zoom, and the pause of their pointer tracking around a capture.
class QuickAccessPinWindowManager : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        // Marks an item's window closed in the stack after the user closed it.
        std::function<void(const QUuid& id)> setWindowClosed;
        // The temporary-captures folder, where drags write their "PinDrags" files.
        std::function<QString()> tempCaptureDirectory;
        // Fixes the screen area every window is fitted to; by default the window's own screen,
        // or the one under the pointer for a new window.
        std::function<QRectF()> activeScreenArea;
    };

    explicit QuickAccessPinWindowManager(Dependencies deps = {}, QObject* parent = nullptr);
    ~QuickAccessPinWindowManager() override;

    // False for a recording: those are never pinned.
    bool show(const QuickAccessItem& item, const std::function<void(const QUuid&)>& onUserClose);
    void update(const QuickAccessItem& item, const std::optional<QImage>& imageOverride);
    void close(const QUuid& id);
    void closeAll();
    void suspendAllMouseMonitors();
    void resumeAllMouseMonitors();

    QuickAccessPinWindow* window(const QUuid& id) const;
    QuickAccessPinWindowState* state(const QUuid& id) const;
    bool isZoomAnimating(const QUuid& id) const;
    int count() const { return int(m_controllers.size()); }
    // Zoom steps as the wheel and pinches give them.
    void zoomStep(const QUuid& id, double step);

private:
    class Controller;
    Dependencies m_deps;
    std::map<QUuid, std::unique_ptr<Controller>> m_controllers;
};

// The stack's collaborators with pin windows of their own; everything else goes to `others`.
class PinningQuickAccessCollaborators : public ForwardingQuickAccessCollaborators {
public:
    PinningQuickAccessCollaborators(QuickAccessPinWindowManager& pins, QuickAccessCollaborators& others)
        : ForwardingQuickAccessCollaborators(others), m_pins(pins) {}
    bool showPinWindow(const QuickAccessItem& item, std::function<void()> onUserClose) override {
        return m_pins.show(item, [onUserClose](const QUuid&) {
            if (onUserClose)
                onUserClose();
        });
    }
    void closePinWindow(const QUuid& id) override { m_pins.close(id); }
    void closeAllPinWindows() override { m_pins.closeAll(); }
    void updatePinWindow(const QuickAccessItem& item, const std::optional<QImage>& image) override {
        m_pins.update(item, image);
    }
    void suspendPinWindowMouseMonitors() override { m_pins.suspendAllMouseMonitors(); }
    void resumePinWindowMouseMonitors() override { m_pins.resumeAllMouseMonitors(); }

private:
    QuickAccessPinWindowManager& m_pins;
};
