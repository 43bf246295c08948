#pragma once

#include "Accessibility.h"

// AT-SPI2, reached through the desktop module (see Platform/Desktop/DesktopModule.h), which the
// first question loads. Without the module nothing can be read, as without an accessibility bus.
class AtspiModuleAccessibility final : public Accessibility {
public:
    bool isTrusted() override;
    void requestTrust() override;
    std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
    elementAtPosition(QPointF rootPoint, std::optional<qint32> processID) override;
};
