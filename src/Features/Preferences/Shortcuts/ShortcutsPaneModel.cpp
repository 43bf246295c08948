#include "ShortcutsPaneModel.h"

#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/Shortcuts/ShortcutValidationService.h"
#include "HistoryToggleModeShortcutStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Shortcuts/SystemScreenshotShortcutManager.h"
#include "Shared/Localization/Texts/ShortcutValidation.h"
#include "Shared/Localization/Texts/SystemShortcuts.h"

#include <QSet>
#include <QTimer>
#include <vector>

namespace {

using K = GlobalShortcutKind;
using ShortcutOwner::CardAction;
using ShortcutOwner::EditorAction;
using ShortcutOwner::OverlayKey;
using ShortcutOwner::SystemWideKey;

const std::vector<K> captureKinds{K::fullscreen,   K::area,         K::repeatArea,
                                  K::areaAnnotate, K::activeWindow, K::scrollingCapture,
                                  K::objectCutout, K::ocr,          K::smartElement};
const std::vector<K> recordingKinds{K::recording, K::pauseResumeRecording, K::togglePenRecording,
                                    K::restartRecording, K::deleteRecording};
const std::vector<K> toolKinds{K::annotate, K::videoEditor, K::cloudUploads, K::shortcutList};
const std::vector<K> historyKinds{K::history};

ShortcutValidationIssue errorIssue(QString message) {
    return {ShortcutValidationSeverity::error, std::move(message)};
}

std::optional<ShortcutOwner::OverlayShortcut> ownerForm(const std::optional<CaptureOverlayShortcut>& s) {
    return s ? std::optional(ShortcutOwner::OverlayShortcut{s->keyCode, s->modifiers}) : std::nullopt;
}

} // namespace

const ShortcutConfig ShortcutsPaneModel::defaultOpenEditorShortcut{36, ModifierBits::command};

ShortcutsPaneModel::ShortcutsPaneModel(Dependencies deps, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)) {
    for (K kind : allCases<K>()) {
        auto bound = m_deps.globals->shortcut(kind);
        // A key without modifiers is never registered: the row must not look bound.
        if (bound && bound->modifiers == 0) {
            bound.reset();
            m_globalIssues[kind] = {ShortcutValidationSeverity::warning,
                                    L10n::ShortcutValidation::globalModifierRequired()};
        }
        m_global[size_t(kind)] = bound;
        m_globalEnabled[kind] = m_deps.globals->isShortcutEnabled(kind);
    }
    for (CaptureOverlayShortcutKind kind : allCases<CaptureOverlayShortcutKind>())
        m_overlay[size_t(kind)] = CaptureOverlayShortcutSettings::shortcut(*m_deps.stores.defaults, kind);
    for (AnnotateActionShortcutKind kind : allCases<AnnotateActionShortcutKind>()) {
        m_actions[size_t(kind)] = m_deps.stores.annotate->shortcut(kind);
        m_actionEnabled[kind] = m_deps.stores.annotate->isActionShortcutEnabled(kind);
    }
    m_openEditor = m_deps.stores.openEditorShortcut ? m_deps.stores.openEditorShortcut() : std::nullopt;
    m_openEditorEnabled =
        m_deps.stores.openEditorShortcutEnabled && m_deps.stores.openEditorShortcutEnabled();
    m_shortcutsEnabled = m_deps.globals->isEnabled();
    readSystemConflict();
    for (K kind : allCases<K>())
        if (!m_globalIssues.contains(kind))
            apply(m_globalIssues, kind, registrationIssue(kind));
    if (m_deps.stores.history)
        connect(m_deps.stores.history, &HistoryToggleModeShortcutStore::changed, this,
                &ShortcutsPaneModel::changed);
    if (m_deps.stores.annotate)
        connect(m_deps.stores.annotate, &AnnotateShortcutManager::shortcutsChanged, this,
                &ShortcutsPaneModel::changed);
    if (m_deps.stores.cardConfiguration)
        connect(m_deps.stores.cardConfiguration, &QuickAccessActionConfigurationStore::enabledActionsChanged,
                this, &ShortcutsPaneModel::changed);
}

std::optional<ShortcutConfig> ShortcutsPaneModel::defaultShortcut(GlobalShortcutKind kind) {
    switch (kind) {
    case K::pauseResumeRecording:
    case K::togglePenRecording:
    case K::restartRecording:
    case K::deleteRecording:
    // Its stored default is a bare A, which no hot key can be: the row offers none.
    case K::annotate:
        return std::nullopt;
    default:
        return GlobalShortcutKinds::initialShortcut(kind);
    }
}

std::optional<CaptureOverlayShortcut> ShortcutsPaneModel::defaultShortcut(CaptureOverlayShortcutKind kind) {
    return kind == CaptureOverlayShortcutKind::applicationCapture
               ? CaptureOverlayShortcutSettings::defaultApplicationCaptureShortcut
               : CaptureOverlayShortcutSettings::defaultRecordingApplicationCaptureShortcut;
}

std::optional<ShortcutConfig> ShortcutsPaneModel::defaultShortcut(AnnotateActionShortcutKind kind) {
    return AnnotateShortcutManager::defaultShortcut(kind);
}

AnnotationToolContext ShortcutsPaneModel::toolContext(AnnotationToolType tool) {
    using T = AnnotationToolType;
    static const QSet<T> screenshotTools{T::selection, T::rectangle,   T::oval, T::arrow,   T::line,
                                         T::text,      T::highlighter, T::blur, T::counter, T::pencil};
    static const QSet<T> recordingTools{T::selection, T::rectangle, T::oval,       T::arrow,
                                        T::line,      T::pencil,    T::highlighter};
    if (recordingTools.contains(tool))
        return screenshotTools.contains(tool) ? AnnotationToolContext::both
                                              : AnnotationToolContext::recordingOnly;
    return AnnotationToolContext::screenshotOnly;
}

std::optional<QChar> ShortcutsPaneModel::toolKey(AnnotationToolType tool) const {
    return m_deps.stores.annotate->shortcut(tool);
}

std::optional<ShortcutConfig> ShortcutsPaneModel::historyToggleModeShortcut() const {
    return m_deps.stores.history ? m_deps.stores.history->toggleModeShortcut() : std::nullopt;
}
bool ShortcutsPaneModel::historyToggleModeShortcutEnabled() const {
    return m_deps.stores.history && m_deps.stores.history->isToggleModeShortcutEnabled();
}
bool ShortcutsPaneModel::historyFloatingEnabled() const {
    return m_deps.stores.history && m_deps.stores.history->isFloatingEnabled();
}
std::optional<ShortcutConfig> ShortcutsPaneModel::cardShortcut(QuickAccessActionKind action) const {
    return m_deps.stores.cardShortcuts->shortcut(action);
}
bool ShortcutsPaneModel::cardShortcutsEnabled() const {
    return m_deps.stores.cardShortcuts->isEnabled();
}
bool ShortcutsPaneModel::isCardActionShown(QuickAccessActionKind action) const {
    return !m_deps.stores.cardConfiguration || m_deps.stores.cardConfiguration->isEnabled(action);
}

bool ShortcutsPaneModel::isEnabled(GlobalShortcutKind kind) const {
    auto it = m_globalEnabled.find(kind);
    return it == m_globalEnabled.end() || it->second;
}
bool ShortcutsPaneModel::isEnabled(AnnotateActionShortcutKind kind) const {
    auto it = m_actionEnabled.find(kind);
    return it == m_actionEnabled.end() || it->second;
}
bool ShortcutsPaneModel::isToolEnabled(AnnotationToolType tool) const {
    return m_deps.stores.annotate->isShortcutEnabled(tool);
}
bool ShortcutsPaneModel::isCardEnabled(QuickAccessActionKind action) const {
    return m_deps.stores.cardShortcuts->isEnabled(action);
}

std::optional<AnnotationToolType> ShortcutsPaneModel::conflictForTool(AnnotationToolType tool) const {
    const auto key = m_deps.stores.annotate->shortcut(tool);
    if (!m_deps.stores.annotate->isShortcutEnabled(tool) || !key)
        return std::nullopt;
    return m_deps.stores.annotate->conflictingTool(*key, tool);
}

void ShortcutsPaneModel::readSystemConflict() {
    m_hasSystemConflict = m_deps.system && m_deps.system->hasConflictingSystemShortcuts();
}

void ShortcutsPaneModel::storeGlobal(GlobalShortcutKind kind, std::optional<ShortcutConfig> shortcut) {
    m_deps.globals->setShortcut(kind, shortcut);
}

std::optional<ShortcutValidationIssue> ShortcutsPaneModel::registrationIssue(GlobalShortcutKind kind) const {
    const auto& bound = m_global[size_t(kind)];
    if (!bound || !isEnabled(kind) || (bound->modifiers & ModifierBits::function))
        return std::nullopt;
    if (!m_deps.globals->isTakenByAnotherClient(*bound))
        return std::nullopt;
    return ShortcutValidationIssue{ShortcutValidationSeverity::warning,
                                   L10n::SystemShortcuts::takenByAnotherApplication()};
}

bool ShortcutsPaneModel::handleGlobalShortcutChange(std::optional<ShortcutConfig> shortcut,
                                                    GlobalShortcutKind kind) {
    const ShortcutValidationDecision decision = m_deps.validator->validateGlobalShortcut(shortcut, kind);
    if (!decision.isAllowed()) {
        apply(m_globalIssues, kind, decision.issue);
        Q_EMIT changed();
        return false;
    }
    apply(m_globalIssues, kind, decision.issue);
    m_global[size_t(kind)] = shortcut;
    storeGlobal(kind, shortcut);
    if (!decision.issue)
        apply(m_globalIssues, kind, registrationIssue(kind));
    if (GlobalShortcutKinds::isSystemConflictRelevant(kind))
        readSystemConflict();
    Q_EMIT changed();
    return true;
}

bool ShortcutsPaneModel::handleCaptureOverlayShortcutChange(std::optional<CaptureOverlayShortcut> shortcut,
                                                            CaptureOverlayShortcutKind kind) {
    const ShortcutValidationDecision decision =
        m_deps.validator->validateCaptureOverlayShortcut(ownerForm(shortcut), OverlayKey(int(kind)));
    apply(m_overlayIssues, kind, decision.issue);
    if (!decision.isAllowed()) {
        Q_EMIT changed();
        return false;
    }
    m_overlay[size_t(kind)] = shortcut;
    if (kind == CaptureOverlayShortcutKind::applicationCapture)
        CaptureOverlayShortcutSettings::setApplicationCaptureShortcut(*m_deps.stores.defaults, shortcut);
    else
        CaptureOverlayShortcutSettings::setRecordingApplicationCaptureShortcut(*m_deps.stores.defaults,
                                                                               shortcut);
    // With modifiers the key is a hot key of its own.
    m_deps.globals->refreshShortcutRegistration();
    readSystemConflict();
    Q_EMIT changed();
    return true;
}

std::optional<ShortcutValidationIssue>
ShortcutsPaneModel::actionConflict(const ShortcutConfig& shortcut, AnnotateActionShortcutKind kind) const {
    return m_deps.validator->validateAnnotateActionShortcut(shortcut, EditorAction(int(kind))).issue;
}

bool ShortcutsPaneModel::handleAnnotateActionShortcutChange(std::optional<ShortcutConfig> shortcut,
                                                            AnnotateActionShortcutKind kind) {
    if (shortcut) {
        if (auto conflict = actionConflict(*shortcut, kind)) {
            m_actionIssues[kind] = *conflict;
            Q_EMIT changed();
            return false;
        }
    }
    m_actionIssues.erase(kind);
    m_actions[size_t(kind)] = shortcut;
    m_deps.stores.annotate->setActionShortcut(shortcut, kind);
    Q_EMIT changed();
    return true;
}

bool ShortcutsPaneModel::handleAnnotateToolShortcutChange(std::optional<QChar> key, AnnotationToolType tool) {
    if (key) {
        if (auto other = m_deps.stores.annotate->conflictingTool(*key, tool)) {
            m_toolIssues[tool] = errorIssue(L10n::ShortcutValidation::alreadyUsedBy(displayName(*other)));
            Q_EMIT changed();
            return false;
        }
    }
    m_toolIssues.erase(tool);
    m_deps.stores.annotate->setShortcut(key, tool);
    Q_EMIT changed();
    return true;
}

bool ShortcutsPaneModel::handleHistoryToggleModeShortcutChange(std::optional<ShortcutConfig> shortcut) {
    const auto decision =
        m_deps.validator->validateSystemWideHotkey(shortcut, SystemWideKey::historyToggleMode);
    m_historyIssue = decision.issue;
    if (decision.isAllowed())
        m_deps.stores.history->setToggleModeShortcut(shortcut);
    Q_EMIT changed();
    return decision.isAllowed();
}

bool ShortcutsPaneModel::handleOpenEditorShortcutChange(std::optional<ShortcutConfig> shortcut) {
    const auto decision = m_deps.validator->validateSystemWideHotkey(shortcut, SystemWideKey::openEditor);
    m_openEditorIssue = decision.issue;
    if (decision.isAllowed()) {
        m_openEditor = shortcut;
        if (m_deps.setOpenEditorShortcut)
            m_deps.setOpenEditorShortcut(shortcut);
    }
    Q_EMIT changed();
    return decision.isAllowed();
}

bool ShortcutsPaneModel::handleCardShortcutChange(std::optional<ShortcutConfig> shortcut,
                                                  QuickAccessActionKind action) {
    const auto decision =
        m_deps.validator->validateQuickAccessActionShortcut(shortcut, CardAction(int(action)));
    apply(m_cardIssues, action, decision.issue);
    if (decision.isAllowed())
        m_deps.stores.cardShortcuts->setShortcut(shortcut, action);
    Q_EMIT changed();
    return decision.isAllowed();
}

void ShortcutsPaneModel::refreshSystemConflict() {
    ++m_pendingRefreshes;
    Q_EMIT changed();
    // Tied to this model: a pane closed in the meantime gets no late re-check.
    QTimer::singleShot(m_deps.conflictRefreshDelayMs, this, [this] {
        readSystemConflict();
        --m_pendingRefreshes;
        Q_EMIT changed();
    });
}

void ShortcutsPaneModel::openSystemScreenshotSettings() {
    if (m_deps.system)
        m_deps.system->openSystemScreenshotSettings();
}

void ShortcutsPaneModel::setEnabled(GlobalShortcutKind kind, bool on) {
    if (on) {
        const auto decision = m_deps.validator->validateGlobalShortcut(m_deps.globals->shortcut(kind), kind);
        apply(m_globalIssues, kind, decision.issue);
        if (!decision.isAllowed()) {
            Q_EMIT changed();
            return;
        }
    }
    m_globalEnabled[kind] = on;
    m_deps.globals->setShortcutEnabled(on, kind);
    if (!on)
        m_globalIssues.erase(kind);
    else if (!m_globalIssues.contains(kind))
        apply(m_globalIssues, kind, registrationIssue(kind));
    if (GlobalShortcutKinds::isSystemConflictRelevant(kind))
        readSystemConflict();
    Q_EMIT changed();
}

void ShortcutsPaneModel::setEnabled(AnnotateActionShortcutKind kind, bool on) {
    if (on) {
        if (const auto current = m_deps.stores.annotate->shortcut(kind)) {
            if (auto conflict = actionConflict(*current, kind)) {
                m_actionIssues[kind] = *conflict;
                Q_EMIT changed();
                return;
            }
        }
    }
    m_actionIssues.erase(kind);
    m_actionEnabled[kind] = on;
    m_deps.stores.annotate->setActionShortcutEnabled(on, kind);
    Q_EMIT changed();
}

void ShortcutsPaneModel::setToolEnabled(AnnotationToolType tool, bool on) {
    const auto key = m_deps.stores.annotate->shortcut(tool);
    if (on && key) {
        if (auto other = m_deps.stores.annotate->conflictingTool(*key, tool)) {
            m_toolIssues[tool] = errorIssue(L10n::ShortcutValidation::alreadyUsedBy(displayName(*other)));
            Q_EMIT changed();
            return;
        }
    }
    // Switching on a tool without a key leaves its issue as it was.
    if (!on || key)
        m_toolIssues.erase(tool);
    m_deps.stores.annotate->setShortcutEnabled(on, tool);
    Q_EMIT changed();
}

void ShortcutsPaneModel::setHistoryToggleModeShortcutEnabled(bool on) {
    if (on) {
        const auto decision = m_deps.validator->validateSystemWideHotkey(
            m_deps.stores.history->toggleModeShortcut(), SystemWideKey::historyToggleMode);
        m_historyIssue = decision.issue;
        if (!decision.isAllowed()) {
            Q_EMIT changed();
            return;
        }
    } else {
        m_historyIssue.reset();
    }
    m_deps.stores.history->setToggleModeShortcutEnabled(on);
    Q_EMIT changed();
}

void ShortcutsPaneModel::setOpenEditorShortcutEnabled(bool on) {
    if (on) {
        const auto decision =
            m_deps.validator->validateSystemWideHotkey(m_openEditor, SystemWideKey::openEditor);
        m_openEditorIssue = decision.issue;
        if (!decision.isAllowed()) {
            Q_EMIT changed();
            return;
        }
    } else {
        m_openEditorIssue.reset();
    }
    m_openEditorEnabled = on;
    if (m_deps.setOpenEditorShortcutEnabled)
        m_deps.setOpenEditorShortcutEnabled(on);
    Q_EMIT changed();
}

void ShortcutsPaneModel::setCardEnabled(QuickAccessActionKind action, bool on) {
    if (on) {
        if (const auto current = m_deps.stores.cardShortcuts->shortcut(action)) {
            const auto decision =
                m_deps.validator->validateQuickAccessActionShortcut(current, CardAction(int(action)));
            apply(m_cardIssues, action, decision.issue);
            if (!decision.isAllowed()) {
                Q_EMIT changed();
                return;
            }
        } else {
            m_cardIssues.erase(action);
        }
    } else {
        m_cardIssues.erase(action);
    }
    m_deps.stores.cardShortcuts->setEnabled(on, action);
    Q_EMIT changed();
}

void ShortcutsPaneModel::setCardShortcutsEnabled(bool on) {
    m_deps.stores.cardShortcuts->setIsEnabled(on);
    Q_EMIT changed();
}

void ShortcutsPaneModel::requestShortcutsEnabled(bool on) {
    if (on) {
        m_shortcutsEnabled = true;
        m_deps.globals->enable();
        readSystemConflict();
        Q_EMIT changed();
        return;
    }
    if (!m_shortcutsEnabled)
        return;
    m_disableConfirmationPending = true;
    Q_EMIT changed();
    Q_EMIT disableConfirmationRequested();
}

void ShortcutsPaneModel::confirmDisable() {
    m_disableConfirmationPending = false;
    m_shortcutsEnabled = false;
    m_deps.globals->disable();
    Q_EMIT changed();
}

void ShortcutsPaneModel::cancelDisable() {
    m_disableConfirmationPending = false;
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetGlobals(const std::vector<GlobalShortcutKind>& kinds) {
    for (K kind : kinds) {
        m_global[size_t(kind)] = defaultShortcut(kind);
        m_globalEnabled[kind] = true;
        m_deps.globals->setShortcutEnabled(true, kind);
        m_globalIssues.erase(kind);
    }
    for (K kind : kinds)
        storeGlobal(kind, defaultShortcut(kind));
}

void ShortcutsPaneModel::revalidateGlobals(const std::vector<GlobalShortcutKind>& kinds) {
    // The defaults are stored as they are; a clash they make shows on its row.
    for (K kind : kinds) {
        const auto decision = m_deps.validator->validateGlobalShortcut(m_global[size_t(kind)], kind);
        apply(m_globalIssues, kind, decision.issue ? decision.issue : registrationIssue(kind));
    }
}

void ShortcutsPaneModel::revalidateOverlay(CaptureOverlayShortcutKind kind) {
    apply(m_overlayIssues, kind,
          m_deps.validator
              ->validateCaptureOverlayShortcut(ownerForm(m_overlay[size_t(kind)]), OverlayKey(int(kind)))
              .issue);
}

void ShortcutsPaneModel::revalidateActions() {
    for (AnnotateActionShortcutKind kind : allCases<AnnotateActionShortcutKind>())
        if (const auto s = m_actions[size_t(kind)])
            apply(m_actionIssues, kind, actionConflict(*s, kind));
}

void ShortcutsPaneModel::revalidateTools() {
    for (AnnotationToolType tool : AnnotateShortcutManager::configurableTools())
        if (auto other = conflictForTool(tool))
            m_toolIssues[tool] = errorIssue(L10n::ShortcutValidation::alreadyUsedBy(displayName(*other)));
}

void ShortcutsPaneModel::revalidateCards() {
    for (QuickAccessActionKind action : allCases<QuickAccessActionKind>())
        if (const auto s = m_deps.stores.cardShortcuts->shortcut(action))
            apply(m_cardIssues, action,
                  m_deps.validator->validateQuickAccessActionShortcut(s, CardAction(int(action))).issue);
}

void ShortcutsPaneModel::refreshRegistrationAndConflict() {
    m_deps.globals->refreshShortcutRegistration();
    readSystemConflict();
}

void ShortcutsPaneModel::resetCaptureSection(bool refresh) {
    constexpr auto overlay = CaptureOverlayShortcutKind::applicationCapture;
    m_overlay[size_t(overlay)] = defaultShortcut(overlay);
    m_overlayIssues.erase(overlay);
    resetGlobals(captureKinds);
    CaptureOverlayShortcutSettings::resetApplicationCaptureShortcut(*m_deps.stores.defaults);
    if (!refresh)
        return;
    refreshRegistrationAndConflict();
    revalidateGlobals(captureKinds);
    revalidateOverlay(overlay);
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetRecordingSection(bool refresh) {
    constexpr auto overlay = CaptureOverlayShortcutKind::applicationRecording;
    m_overlay[size_t(overlay)] = defaultShortcut(overlay);
    m_overlayIssues.erase(overlay);
    resetGlobals(recordingKinds);
    CaptureOverlayShortcutSettings::resetRecordingApplicationCaptureShortcut(*m_deps.stores.defaults);
    if (!refresh)
        return;
    refreshRegistrationAndConflict();
    revalidateGlobals(recordingKinds);
    revalidateOverlay(overlay);
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetToolsSection(bool refresh) {
    resetGlobals(toolKinds);
    if (!refresh)
        return;
    refreshRegistrationAndConflict();
    revalidateGlobals(toolKinds);
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetHistorySection(bool refresh) {
    resetGlobals(historyKinds);
    m_historyIssue.reset();
    m_deps.stores.history->resetToggleModeShortcut();
    if (refresh)
        refreshRegistrationAndConflict();
    revalidateGlobals(historyKinds);
    m_historyIssue = m_deps.validator
                         ->validateSystemWideHotkey(m_deps.stores.history->toggleModeShortcut(),
                                                    SystemWideKey::historyToggleMode)
                         .issue;
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetQuickAccessSection() {
    m_openEditor = defaultOpenEditorShortcut;
    if (m_deps.setOpenEditorShortcut)
        m_deps.setOpenEditorShortcut(defaultOpenEditorShortcut);
    m_openEditorEnabled = false;
    m_openEditorIssue.reset();
    if (m_deps.setOpenEditorShortcutEnabled)
        m_deps.setOpenEditorShortcutEnabled(false);
    resetCardSection();
}

void ShortcutsPaneModel::resetCardSection() {
    m_deps.stores.cardShortcuts->resetToDefaults();
    m_cardIssues.clear();
    revalidateCards();
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetAnnotateActionsSection() {
    for (AnnotateActionShortcutKind kind : allCases<AnnotateActionShortcutKind>()) {
        m_actions[size_t(kind)] = defaultShortcut(kind);
        m_actionEnabled[kind] = true;
        m_deps.stores.annotate->setActionShortcutEnabled(true, kind);
        m_actionIssues.erase(kind);
    }
    for (AnnotateActionShortcutKind kind : allCases<AnnotateActionShortcutKind>())
        m_deps.stores.annotate->setActionShortcut(defaultShortcut(kind), kind);
    revalidateActions();
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetAnnotateToolKeysSection() {
    for (AnnotationToolType tool : AnnotateShortcutManager::configurableTools()) {
        m_deps.stores.annotate->setShortcut(::defaultShortcut(tool), tool);
        m_deps.stores.annotate->setShortcutEnabled(true, tool);
        m_toolIssues.erase(tool);
    }
    revalidateTools();
    Q_EMIT changed();
}

void ShortcutsPaneModel::resetToDefaults() {
    resetCaptureSection(false);
    resetRecordingSection(false);
    resetToolsSection(false);
    resetQuickAccessSection();
    resetAnnotateActionsSection();
    resetAnnotateToolKeysSection();
    refreshRegistrationAndConflict();
    revalidateGlobals(captureKinds);
    revalidateGlobals(recordingKinds);
    revalidateGlobals(toolKinds);
    revalidateOverlay(CaptureOverlayShortcutKind::applicationCapture);
    revalidateOverlay(CaptureOverlayShortcutKind::applicationRecording);
    Q_EMIT changed();
}
