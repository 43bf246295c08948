/*
 * Compares what was observed of an overlay with what a correctly presented one looks like, lists
 * every difference, and picks the next repair from that list. Nothing is remembered between calls:
 * the tick count, the recreation count and the last-resort flag arrive as arguments, so the caller
 * has to keep them up to date for the repairs to escalate. The text functions turn each outcome
 * into its enumerator name.
 */
#include "AreaSelectionPresentationLogic.h"

#include <algorithm>

QString toRaw(AreaSelectionPresentationIssue issue) {
    switch (issue) {
    case AreaSelectionPresentationIssue::notVisible:
        return QStringLiteral("notVisible");
    case AreaSelectionPresentationIssue::offActiveSpace:
        return QStringLiteral("offActiveSpace");
    case AreaSelectionPresentationIssue::frameMismatch:
        return QStringLiteral("frameMismatch");
    case AreaSelectionPresentationIssue::unexpectedAlpha:
        return QStringLiteral("unexpectedAlpha");
    case AreaSelectionPresentationIssue::occluded:
        return QStringLiteral("occluded");
    case AreaSelectionPresentationIssue::notOnScreenPerWindowServer:
        return QStringLiteral("notOnScreenPerWindowServer");
    }
    // Reached only by a value outside the enumerators, which gives a null string. With no default
    // case, a compiler can warn when a new enumerator lacks its text.
    return {};
}

QString toRaw(AreaSelectionPresentationHealAction action) {
    switch (action) {
    case AreaSelectionPresentationHealAction::reassert:
        return QStringLiteral("reassert");
    case AreaSelectionPresentationHealAction::recreateWindow:
        return QStringLiteral("recreateWindow");
    case AreaSelectionPresentationHealAction::activateAndRecreate:
        return QStringLiteral("activateAndRecreate");
    }
    return {};
}

namespace AreaSelectionPresentationLogic {

std::vector<AreaSelectionPresentationIssue> issues(const AreaSelectionPresentationState& s) {
    using I = AreaSelectionPresentationIssue;
    std::vector<I> out;
    if (!s.isVisible)
        out.push_back(I::notVisible);
    if (!s.isOnActiveSpace)
        out.push_back(I::offActiveSpace);
    // Exact comparison on purpose: half a point off is a mismatch.
    if (s.windowFrame.x() != s.screenFrame.x() || s.windowFrame.y() != s.screenFrame.y() ||
        s.windowFrame.width() != s.screenFrame.width() || s.windowFrame.height() != s.screenFrame.height())
        out.push_back(I::frameMismatch);
    if (s.alphaValue != 1.0)
        out.push_back(I::unexpectedAlpha);
    if (!s.isOcclusionVisible)
        out.push_back(I::occluded);
    // An empty optional does not equal false, so an unknown window list raises no issue; negating
    // the optional would test for absence instead.
    if (s.onScreenPerWindowServer == false)
        out.push_back(I::notOnScreenPerWindowServer);
    return out;
}

// With maxRecreations 2 and a lasting frameMismatch, tick 1 gives reassert, tick 2 gives
// recreateWindow, a recreationCount of 2 gives activateAndRecreate, and once lastResortUsed is set
// the answer falls back to reassert.
std::optional<AreaSelectionPresentationHealAction>
healAction(const std::vector<AreaSelectionPresentationIssue>& issues, int consecutiveAnomalyTicks,
           int recreationCount, int maxRecreations, bool lastResortUsed) {
    using I = AreaSelectionPresentationIssue;
    using A = AreaSelectionPresentationHealAction;
    if (issues.empty())
        return std::nullopt;
    // These two issues skip the gentle first step: even on tick 1 they go straight to recreation.
    const bool urgent = std::ranges::any_of(
        issues, [](I i) { return i == I::offActiveSpace || i == I::notOnScreenPerWindowServer; });
    if (!urgent && consecutiveAnomalyTicks < 2)
        return A::reassert;
    if (recreationCount < maxRecreations)
        return A::recreateWindow;
    if (lastResortUsed)
        return A::reassert;
    return A::activateAndRecreate;
}

} // namespace AreaSelectionPresentationLogic
