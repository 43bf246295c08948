/*
 * Picks the window for an active-window capture by scoring candidates against the focused window's
 * frame. `resolveActiveWindowTarget` awaits a snapshot of the candidates and hands it to
 * `focusedWindowTarget`, which keeps those of the same application and returns the one with the
 * smallest `frameDistance`. If that finds nothing, the first candidate in the snapshot's order is
 * taken. An absent snapshot or an empty candidate list gives no target.
 */
#include "ActiveWindowResolver.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "ScreenCaptureManager.h"

#include <cmath>

namespace ActiveWindowResolver {

// Zero means identical frames. Centres 3 and 4 points apart with widths differing by 10 and equal
// heights give 5 + 10 + 0 = 15.
double frameDistance(const QRectF& a, const QRectF& b) {
    const QPointF d = a.center() - b.center();
    return std::sqrt(d.x() * d.x() + d.y() * d.y()) + std::abs(a.width() - b.width()) +
           std::abs(a.height() - b.height());
}

std::optional<WindowCaptureTarget> focusedWindowTarget(ScreenCaptureManager& manager,
                                                       const WindowSelectionSnapshot& snapshot) {
    const auto active = manager.backend().activeWindow();
    if (!active)
        return std::nullopt;
    const auto displays = manager.backend().displays();
    if (displays.empty())
        return std::nullopt;
    // The backend reports root coordinates, so the frame is converted into the candidates' space
    // before the two are compared.
    const QRectF focused =
        CGRectMath::integral(ScreenSpace(displays.front().frame).fromRoot(QRectF(active->frame)));
    // The application is its process where the window names one, else its WM_CLASS.
    const std::optional<QString> bundle =
        active->wmClassName.isEmpty() ? std::nullopt : std::optional<QString>(active->wmClassName);
    const WindowSelectionCandidate* best = nullptr;
    double bestDistance = 0;
    for (const WindowSelectionCandidate& c : snapshot.orderedCandidates) {
        // Process IDs decide only when both sides have one; otherwise the class name is compared
        // with the candidate's bundle identifier.
        const bool sameApplication = active->pid && c.target.ownerPID ? *active->pid == *c.target.ownerPID
                                                                      : c.target.bundleIdentifier == bundle;
        if (!sameApplication)
            continue;
        const double distance = frameDistance(c.target.frame, focused);
        // The strict comparison keeps the earlier candidate on a tie, so the snapshot's order
        // decides between equal distances.
        if (!best || distance < bestDistance) {
            best = &c;
            bestDistance = distance;
        }
    }
    return best ? std::optional<WindowCaptureTarget>(best->target) : std::nullopt;
}

QCoro::Task<std::optional<WindowCaptureTarget>> resolveActiveWindowTarget(ScreenCaptureManager& manager) {
    auto prepare = WindowSelectionQueryService::prepareSnapshot(manager, false);
    const auto snapshot = co_await prepare;
    if (!snapshot)
        co_return std::nullopt;
    if (auto focused = focusedWindowTarget(manager, *snapshot))
        co_return focused;
    if (snapshot->orderedCandidates.empty())
        co_return std::nullopt;
    co_return snapshot->orderedCandidates.front().target;
}

} // namespace ActiveWindowResolver
