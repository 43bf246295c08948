#include "AXAccessibilitySnapshotProvider.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/ScreenCapture/DisplayPixels.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

AXAccessibilitySnapshotProvider::AXAccessibilitySnapshotProvider(Accessibility& accessibility,
                                                                 DisplaysProvider displays)
    : m_accessibility(accessibility), m_displays(std::move(displays)) {}

std::optional<AXElementSnapshot> AXAccessibilitySnapshotProvider::snapshot(QPointF topLeftPoint,
                                                                           std::optional<qint32> pid) {
    const auto displays = m_displays ? m_displays() : std::vector<CaptureDisplay>{};
    const QPointF primaryOrigin = displays.empty() ? QPointF() : QPointF(displays.front().frame.topLeft());
    // The bus speaks root pixels, in single precision as the platform call takes it.
    const QPointF pixels = DisplayPixels::pixelsFromPoints(displays, topLeftPoint + primaryOrigin);
    const QPointF root(float(pixels.x()), float(pixels.y()));
    auto element = m_accessibility.elementAtPosition(root, pid);
    if (!element || !*element) {
        const int code = element ? int(AccessibilityError::noValue) : int(element.error());
        logErrorMessage(
            DiagnosticLogCategory::capture,
            QStringLiteral("AXUIElementCopyElementAtPosition failed: ") + QString::number(code),
            LogContext{{QStringLiteral("pid"), pid ? QString::number(*pid) : QStringLiteral("sys")}});
        return std::nullopt;
    }
    return snapshot(*element, displays);
}

std::optional<AXElementSnapshot>
AXAccessibilitySnapshotProvider::snapshot(const std::shared_ptr<AccessibleElement>& element,
                                          const std::vector<CaptureDisplay>& displays) {
    const AccessibleElementDescription d = element->describe();
    if (!d.position || !d.size) {
        logErrorMessage(DiagnosticLogCategory::capture, QStringLiteral("AX element missing position or size"),
                        LogContext{{QStringLiteral("role"), d.role.value_or(QStringLiteral("nil"))}});
        return std::nullopt;
    }
    const QPointF primaryOrigin = displays.empty() ? QPointF() : QPointF(displays.front().frame.topLeft());
    const QRectF pixels(*d.position, *d.size);
    const QRectF points = DisplayPixels::pointsFromPixels(displays, pixels);
    AXElementSnapshot s;
    s.role = d.role;
    s.position = points.topLeft() - primaryOrigin;
    s.size = points.size();
    if (d.windowSize)
        s.containingWindowSize = *d.windowSize / DisplayPixels::scaleAtPixel(displays, pixels.center());
    s.parent = [this, element, displays]() -> std::optional<AXElementSnapshot> {
        auto parent = element->parent();
        if (!parent)
            return std::nullopt;
        return snapshot(parent, displays);
    };
    return s;
}
