/*
 * Reports no trust and answers each element request with apiDisabled, as the implementation to
 * fall back on while the application has installed none of its own.
 */
#include "Accessibility.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

class NoAccessibility final : public Accessibility {
public:
    bool isTrusted() override { return false; }
    void requestTrust() override {}
    std::expected<std::shared_ptr<AccessibleElement>, AccessibilityError>
    elementAtPosition(QPointF, std::optional<qint32>) override {
        return std::unexpected(AccessibilityError::apiDisabled);
    }
};

} // namespace

ZR_INSTALLED_FACILITY(Accessibility, NoAccessibility, shared, setSharedOverride)
