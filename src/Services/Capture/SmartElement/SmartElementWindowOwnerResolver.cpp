/*
 * Finds the process that owns the window under a global y-up point. It fetches the window list
 * anew for each question, turns each usable entry into a y-up frame and stops at the first one
 * holding the point, so the list's front-to-back order decides between overlapping windows.
 */
#include "SmartElementWindowOwnerResolver.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Services/Capture/WindowSelectionQueryService.h"

#include <cmath>

std::vector<SmartElementWindowEntry> EngineSmartElementWindowSource::copyOnScreenWindowInfo() {
    std::vector<SmartElementWindowEntry> out;
    // A window id of 0 means there is none and becomes an absent number, which owner() rejects.
    for (const auto& raw : WindowSelectionQueryService::rawWindowInfoList(m_manager, false))
        out.push_back({raw.windowID ? std::optional<quint32>(raw.windowID) : std::nullopt, raw.ownerPID,
                       raw.layer, raw.quartzBounds});
    return out;
}

SmartElementWindowOwnerResolver::SmartElementWindowOwnerResolver(SmartElementWindowListSource& source,
                                                                 std::optional<qint32> ownPID,
                                                                 std::function<double()> mainScreenHeight)
    : m_source(source), m_ownPID(ownPID), m_mainScreenHeight(std::move(mainScreenHeight)) {}

std::optional<SmartElementWindowOwner> SmartElementWindowOwnerResolver::resolveOwner(QPointF point) {
    for (const SmartElementWindowEntry& entry : m_source.copyOnScreenWindowInfo()) {
        const auto info = owner(entry);
        if (info && CGRectMath::containsPoint(info->frame, point))
            return SmartElementWindowOwner{info->pid};
    }
    return std::nullopt;
}

std::optional<SmartElementWindowOwnerResolver::WindowInfo>
SmartElementWindowOwnerResolver::owner(const SmartElementWindowEntry& entry) const {
    // An absent layer also compares unequal to 0, so such entries are dropped too.
    if (!entry.windowNumber || !entry.ownerPID || entry.layer != 0 || !entry.bounds)
        return std::nullopt;
    // Our own window is skipped rather than ending the search, so the one beneath it can match.
    if (m_ownPID && *m_ownPID == *entry.ownerPID)
        return std::nullopt;
    const QRectF frame =
        CGRectMath::integral(appKitGlobalRect(entry.bounds->normalized(), m_mainScreenHeight()));
    if (frame.width() <= 0 || frame.height() <= 0)
        return std::nullopt;
    return WindowInfo{*entry.ownerPID, *entry.windowNumber, frame};
}

QRectF SmartElementWindowOwnerResolver::appKitGlobalRect(const QRectF& quartzRect, double mainScreenHeight) {
    // With a main screen 1000 high, a window from y 100 to 300 downward starts at 1000 - 300 = 700
    // upward.
    return QRectF(quartzRect.left(), mainScreenHeight - quartzRect.bottom(), quartzRect.width(),
                  quartzRect.height());
}
