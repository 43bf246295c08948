#include "AXAccessibilitySnapshotProvider.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

AXAccessibilitySnapshotProvider::AXAccessibilitySnapshotProvider(Accessibility& accessibility,
                                                                 DisplaysProvider displays)
    : m_accessibility(accessibility), m_displays(std::move(displays)) {}

std::optional<AXElementSnapshot> AXAccessibilitySnapshotProvider::snapshot(QPointF topLeftPoint,
                                                                           std::optional<qint32> pid) {
    const auto displays = m_displays ? m_displays() : std::vector<CaptureDisplay>{};
    const QPointF primaryOrigin = displays.empty() ? QPointF() : QPointF(displays.front().frame.topLeft());
    // Single precision, as the platform call takes it.
    const QPointF root(float(topLeftPoint.x() + primaryOrigin.x()),
                       float(topLeftPoint.y() + primaryOrigin.y()));
    auto element = m_accessibility.elementAtPosition(root, pid);
    if (!element || !*element) {
        const int code = element ? int(AccessibilityError::noValue) : int(element.error());
        logErrorMessage(
            DiagnosticLogCategory::capture,
            QStringLiteral("AXUIElementCopyElementAtPosition failed: ") + QString::number(code),
            LogContext{{QStringLiteral("pid"), pid ? QString::number(*pid) : QStringLiteral("sys")}});
        return std::nullopt;
    }
    return snapshot(*element, primaryOrigin);
}

std::optional<AXElementSnapshot>
AXAccessibilitySnapshotProvider::snapshot(const std::shared_ptr<AccessibleElement>& element,
                                          QPointF primaryOrigin) {
    const AccessibleElementDescription d = element->describe();
    if (!d.position || !d.size) {
        logErrorMessage(DiagnosticLogCategory::capture, QStringLiteral("AX element missing position or size"),
                        LogContext{{QStringLiteral("role"), d.role.value_or(QStringLiteral("nil"))}});
        return std::nullopt;
    }
    AXElementSnapshot s;
    s.role = d.role;
    s.position = *d.position - primaryOrigin;
    s.size = *d.size;
    s.containingWindowSize = d.windowSize;
    s.parent = [this, element, primaryOrigin]() -> std::optional<AXElementSnapshot> {
        auto parent = element->parent();
        if (!parent)
            return std::nullopt;
        return snapshot(parent, primaryOrigin);
    };
    return s;
}
