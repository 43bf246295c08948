#pragma once

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

class ScreenCaptureManager;

// One entry of the on-screen window list, front to back, in the top-left global space (origin at
// the primary display's top-left, y down). Fields the list could not read are absent.
struct SmartElementWindowEntry {
    std::optional<quint32> windowNumber;
    std::optional<qint32> ownerPID;
    std::optional<int> layer;
    std::optional<QRectF> bounds;
};

class SmartElementWindowListSource {
public:
    virtual ~SmartElementWindowListSource() = default;
    virtual std::vector<SmartElementWindowEntry> copyOnScreenWindowInfo() = 0;
};

// The capture engine's one window list (managed windows and open menus).
class EngineSmartElementWindowSource : public SmartElementWindowListSource {
public:
    explicit EngineSmartElementWindowSource(ScreenCaptureManager& manager) : m_manager(manager) {}
    std::vector<SmartElementWindowEntry> copyOnScreenWindowInfo() override;

private:
    ScreenCaptureManager& m_manager;
};

struct SmartElementWindowOwner {
    qint32 pid = 0;
};

class SmartElementWindowOwnerResolving {
public:
    virtual ~SmartElementWindowOwnerResolving() = default;
    // `point` in the bottom-left global space (y up).
    virtual std::optional<SmartElementWindowOwner> resolveOwner(QPointF point) = 0;
};

// The owner of the frontmost ordinary window under a point, our own windows left out: they
// cover every display while an element is picked. On X11 windows name no bundle, so "our own"
// is decided by process id.
class SmartElementWindowOwnerResolver : public SmartElementWindowOwnerResolving {
public:
    SmartElementWindowOwnerResolver(SmartElementWindowListSource& source, std::optional<qint32> ownPID,
                                    std::function<double()> mainScreenHeight);
    std::optional<SmartElementWindowOwner> resolveOwner(QPointF point) override;

    static QRectF appKitGlobalRect(const QRectF& quartzRect, double mainScreenHeight);

private:
    struct WindowInfo {
        qint32 pid = 0;
        quint32 windowNumber = 0;
        QRectF frame;
    };
    std::optional<WindowInfo> owner(const SmartElementWindowEntry& entry) const;

    SmartElementWindowListSource& m_source;
    std::optional<qint32> m_ownPID;
    std::function<double()> m_mainScreenHeight;
};
