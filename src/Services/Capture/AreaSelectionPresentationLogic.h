/*
 * Holds the vocabulary of the overlay check: the observed state goes into issues(), and the
 * resulting list goes with the caller's counters into healAction(). Both enums also have a text
 * form and an EnumCases list, which are written by hand and have to grow with the enum.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QRectF>
#include <optional>
#include <vector>

// What one presentation check observed of an overlay window.
struct AreaSelectionPresentationState {
    // The defaults describe a healthy overlay: two null frames compare equal and the window list
    // is unknown, so an untouched state yields no issues.
    bool isVisible = true;
    bool isOnActiveSpace = true;
    bool isOcclusionVisible = true;
    double alphaValue = 1;
    QRectF windowFrame;
    QRectF screenFrame;
    std::optional<bool> onScreenPerWindowServer; // absent when the window list is unknown
};

// Declared in the order in which issues() appends them; one check can report several at once.
enum class AreaSelectionPresentationIssue {
    notVisible,
    offActiveSpace,
    frameMismatch,
    unexpectedAlpha,
    occluded,
    notOnScreenPerWindowServer
};
QString toRaw(AreaSelectionPresentationIssue issue);
template <> struct EnumCases<AreaSelectionPresentationIssue> {
    static constexpr std::array all{AreaSelectionPresentationIssue::notVisible,
                                    AreaSelectionPresentationIssue::offActiveSpace,
                                    AreaSelectionPresentationIssue::frameMismatch,
                                    AreaSelectionPresentationIssue::unexpectedAlpha,
                                    AreaSelectionPresentationIssue::occluded,
                                    AreaSelectionPresentationIssue::notOnScreenPerWindowServer};
};

// Listed from the mildest repair to the strongest, though healAction() returns to reassert when
// the stronger ones are used up.
enum class AreaSelectionPresentationHealAction { reassert, recreateWindow, activateAndRecreate };
QString toRaw(AreaSelectionPresentationHealAction action);
template <> struct EnumCases<AreaSelectionPresentationHealAction> {
    static constexpr std::array all{AreaSelectionPresentationHealAction::reassert,
                                    AreaSelectionPresentationHealAction::recreateWindow,
                                    AreaSelectionPresentationHealAction::activateAndRecreate};
};

// The two pure decisions of the presentation watchdog.
namespace AreaSelectionPresentationLogic {

std::vector<AreaSelectionPresentationIssue> issues(const AreaSelectionPresentationState& state);
// An empty issue list gives nullopt, whatever the counters say.
std::optional<AreaSelectionPresentationHealAction>
healAction(const std::vector<AreaSelectionPresentationIssue>& issues, int consecutiveAnomalyTicks,
           int recreationCount, int maxRecreations, bool lastResortUsed);

} // namespace AreaSelectionPresentationLogic
