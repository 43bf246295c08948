#include "ShortcutValidationService.h"

#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Shortcuts/SystemScreenshotShortcutManager.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"
#include "Shared/Localization/Texts/PreferencesShortcuts.h"
#include "Shared/Localization/Texts/ShortcutOverlay.h"
#include "Shared/Localization/Texts/ShortcutValidation.h"

namespace {

using namespace ShortcutOwner;
// Where each family acts: global and independent in-overlay keys are system-wide hot keys; the
// editor's and the cards' keys act in our own windows.
constexpr ModifierDomain kGlobal = ModifierDomain::systemWide;
constexpr ModifierDomain kOwnWindows = ModifierDomain::application;

ShortcutValidationIssue error(QString message) {
    return {ShortcutValidationSeverity::error, std::move(message)};
}
ShortcutValidationIssue warning(QString message) {
    return {ShortcutValidationSeverity::warning, std::move(message)};
}

} // namespace

ShortcutValidationService::ShortcutValidationService(KeyboardShortcutManager& globals,
                                                     const ShortcutOwners& owners,
                                                     SystemScreenshotShortcutManager* system)
    : m_globals(globals), m_owners(owners), m_system(system) {}

QString ShortcutValidationService::displayName(EditorAction action) {
    switch (action) {
    case EditorAction::copyAndClose:
        return L10n::ShortcutOverlay::copyAndClose();
    case EditorAction::toggleSidebar:
        return L10n::AnnotateUI::toggleSidebar();
    case EditorAction::togglePin:
        return L10n::ShortcutOverlay::togglePin();
    case EditorAction::cloudUpload:
        return L10n::ShortcutOverlay::cloudUpload();
    case EditorAction::autoRedactSensitiveData:
        return L10n::ShortcutOverlay::autoRedactSensitiveData();
    }
    return {};
}

QString ShortcutValidationService::displayName(OverlayKey key) {
    return key == OverlayKey::applicationCapture ? L10n::PreferencesShortcuts::applicationCaptureTitle()
                                                 : L10n::PreferencesShortcuts::applicationRecordingTitle();
}

QString ShortcutValidationService::displayName(SystemWideKey key) {
    return key == SystemWideKey::openEditor ? L10n::PreferencesShortcuts::editLatestCapture()
                                            : L10n::PreferencesHistory::toggleModeShortcutTitle();
}

std::optional<QString>
ShortcutValidationService::otherSystemWideHolder(const ShortcutConfig& shortcut,
                                                 std::optional<OverlayKey> excludingOverlay,
                                                 std::optional<SystemWideKey> excludingKey) const {
    if (auto overlay = conflictingCaptureOverlayShortcut(shortcut, excludingOverlay))
        return displayName(*overlay);
    const auto held = [&](SystemWideKey key) {
        const bool on = key == SystemWideKey::openEditor ? m_owners.openEditorShortcutEnabled()
                                                         : m_owners.historyFloatingEnabled() &&
                                                               m_owners.historyToggleModeShortcutEnabled();
        const auto bound = key == SystemWideKey::openEditor ? m_owners.openEditorShortcut()
                                                            : m_owners.historyToggleModeShortcut();
        return key != excludingKey && on && bound && sameKeys(*bound, kGlobal, shortcut, kGlobal);
    };
    for (SystemWideKey key : {SystemWideKey::openEditor, SystemWideKey::historyToggleMode})
        if (held(key))
            return displayName(key);
    return std::nullopt;
}

std::optional<GlobalShortcutKind>
ShortcutValidationService::conflictingGlobalShortcut(const ShortcutConfig& shortcut, ModifierDomain domain,
                                                     std::optional<GlobalShortcutKind> excluding) const {
    for (GlobalShortcutKind kind : allCases<GlobalShortcutKind>()) {
        if (kind == excluding || m_globals.disabledShortcuts().contains(kind))
            continue;
        const auto bound = m_globals.shortcut(kind);
        if (bound && sameKeys(*bound, kGlobal, shortcut, domain))
            return kind;
    }
    return std::nullopt;
}

std::optional<EditorAction> ShortcutValidationService::conflictingAnnotateActionShortcut(
    const ShortcutConfig& shortcut, ModifierDomain domain, std::optional<EditorAction> excluding) const {
    for (EditorAction action : allEditorActions) {
        if (action == excluding || !m_owners.isEditorActionShortcutEnabled(action))
            continue;
        const auto bound = m_owners.editorActionShortcut(action);
        if (bound && sameKeys(*bound, kOwnWindows, shortcut, domain))
            return action;
    }
    return std::nullopt;
}

std::optional<CardAction>
ShortcutValidationService::conflictingQuickAccessActionShortcut(const ShortcutConfig& shortcut,
                                                                std::optional<CardAction> excluding) const {
    for (CardAction action : allCardActions) {
        if (action == excluding || !m_owners.isCardShortcutEnabled(action))
            continue;
        const auto bound = m_owners.cardShortcut(action);
        if (bound && sameKeys(*bound, kOwnWindows, shortcut, kOwnWindows))
            return action;
    }
    return std::nullopt;
}

std::optional<OverlayKey>
ShortcutValidationService::conflictingCaptureOverlayShortcut(const ShortcutConfig& shortcut,
                                                             std::optional<OverlayKey> excluding) const {
    for (OverlayKey key : {OverlayKey::applicationCapture, OverlayKey::applicationRecording}) {
        if (key == excluding)
            continue;
        const auto bound = m_owners.overlayShortcut(key);
        if (bound && bound->isIndependent() && sameKeys(bound->config(), kGlobal, shortcut, kGlobal))
            return key;
    }
    return std::nullopt;
}

QStringList ShortcutValidationService::systemConflicts(GlobalShortcutKind kind,
                                                       const ShortcutConfig& shortcut) const {
    return m_system ? m_system->conflictDescriptions(kind, shortcut) : QStringList{};
}

ShortcutValidationDecision
ShortcutValidationService::validateGlobalShortcut(const std::optional<ShortcutConfig>& shortcut,
                                                  GlobalShortcutKind kind) const {
    if (!shortcut)
        return ShortcutValidationDecision::allowed();
    if (auto other = conflictingGlobalShortcut(*shortcut, kGlobal, kind))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedBy(GlobalShortcutKinds::displayName(*other))));
    if (auto other = otherSystemWideHolder(*shortcut, std::nullopt, std::nullopt))
        return ShortcutValidationDecision::rejected(error(L10n::ShortcutValidation::alreadyUsedBy(*other)));
    if (auto action = conflictingAnnotateActionShortcut(*shortcut, kGlobal, std::nullopt))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedByInAnnotate(displayName(*action))));
    if (const QStringList names = systemConflicts(kind, *shortcut); !names.isEmpty())
        return ShortcutValidationDecision::allowed(
            warning(L10n::ShortcutValidation::matchesSystemConflict(names.first())));
    return ShortcutValidationDecision::allowed();
}

ShortcutValidationDecision
ShortcutValidationService::validateCaptureOverlayShortcut(const std::optional<OverlayShortcut>& shortcut,
                                                          OverlayKey key) const {
    if (!shortcut || !shortcut->isIndependent())
        return ShortcutValidationDecision::allowed();
    const ShortcutConfig config = shortcut->config();
    if (auto other = conflictingGlobalShortcut(config, kGlobal, std::nullopt))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedBy(GlobalShortcutKinds::displayName(*other))));
    if (auto action = conflictingAnnotateActionShortcut(config, kGlobal, std::nullopt))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedByInAnnotate(displayName(*action))));
    if (auto other = otherSystemWideHolder(config, key, std::nullopt))
        return ShortcutValidationDecision::rejected(error(L10n::ShortcutValidation::alreadyUsedBy(*other)));
    const GlobalShortcutKind systemKind =
        key == OverlayKey::applicationCapture ? GlobalShortcutKind::area : GlobalShortcutKind::recording;
    if (const QStringList names = systemConflicts(systemKind, config); !names.isEmpty())
        return ShortcutValidationDecision::allowed(
            warning(L10n::ShortcutValidation::matchesSystemConflict(names.first())));
    return ShortcutValidationDecision::allowed();
}

ShortcutValidationDecision
ShortcutValidationService::validateAnnotateActionShortcut(const std::optional<ShortcutConfig>& shortcut,
                                                          EditorAction action) const {
    if (!shortcut)
        return ShortcutValidationDecision::allowed();
    if (auto other = conflictingAnnotateActionShortcut(*shortcut, kOwnWindows, action))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedBy(displayName(*other))));
    if (auto kind = conflictingGlobalShortcut(*shortcut, kOwnWindows, std::nullopt))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedBy(GlobalShortcutKinds::displayName(*kind))));
    return ShortcutValidationDecision::allowed();
}

ShortcutValidationDecision
ShortcutValidationService::validateQuickAccessActionShortcut(const std::optional<ShortcutConfig>& shortcut,
                                                             CardAction action) const {
    if (!shortcut)
        return ShortcutValidationDecision::allowed();
    if (shortcut->modifiers & ModifierBits::function)
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::quickAccessFnUnsupported()));
    if (!(shortcut->modifiers & (ModifierBits::command | ModifierBits::option | ModifierBits::control)))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::quickAccessModifierRequired()));
    if (auto other = conflictingQuickAccessActionShortcut(*shortcut, action))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedBy(ShortcutOwner::settingsTitle(*other))));
    if (auto kind = conflictingGlobalShortcut(*shortcut, kOwnWindows, std::nullopt))
        return ShortcutValidationDecision::allowed(warning(
            L10n::ShortcutValidation::quickAccessShadowsGlobal(GlobalShortcutKinds::displayName(*kind))));
    return ShortcutValidationDecision::allowed();
}

ShortcutValidationDecision ShortcutValidationService::validateAnnotateToolShortcut(const QString& key,
                                                                                   Tool tool) const {
    if (auto other = m_owners.conflictingTool(key, tool))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedBy(::displayName(*other))));
    return ShortcutValidationDecision::allowed();
}

ShortcutValidationDecision
ShortcutValidationService::validateSystemWideHotkey(const std::optional<ShortcutConfig>& shortcut,
                                                    SystemWideKey key) const {
    if (!shortcut)
        return ShortcutValidationDecision::allowed();
    if (auto kind = conflictingGlobalShortcut(*shortcut, kGlobal, std::nullopt))
        return ShortcutValidationDecision::rejected(
            error(L10n::ShortcutValidation::alreadyUsedBy(GlobalShortcutKinds::displayName(*kind))));
    if (auto other = otherSystemWideHolder(*shortcut, std::nullopt, key))
        return ShortcutValidationDecision::rejected(error(L10n::ShortcutValidation::alreadyUsedBy(*other)));
    return ShortcutValidationDecision::allowed();
}
