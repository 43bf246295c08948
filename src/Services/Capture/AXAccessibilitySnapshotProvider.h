#pragma once

#include "AXElementSnapshot.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <memory>
#include <vector>

class Accessibility;
class AccessibleElement;

// Element snapshots from the accessibility trees of the running applications.
class AXAccessibilitySnapshotProvider : public AXSnapshotProviding {
public:
    using DisplaysProvider = std::function<std::vector<CaptureDisplay>()>;
    // `displays` gives the monitor list (primary first) from any thread.
    AXAccessibilitySnapshotProvider(Accessibility& accessibility, DisplaysProvider displays);

    std::optional<AXElementSnapshot> snapshot(QPointF topLeftPoint, std::optional<qint32> pid) override;

private:
    std::optional<AXElementSnapshot> snapshot(const std::shared_ptr<AccessibleElement>& element,
                                              const std::vector<CaptureDisplay>& displays);

    Accessibility& m_accessibility;
    DisplaysProvider m_displays;
};
