/*
 * Applies shortcut settings to four stores and suppresses the global hot keys at most once per
 * batch. beginChanges opens a batch, each global setter calls changing() just before a real write,
 * and endChanges lifts the suppression if one was begun. m_holding keeps those begin and end calls
 * paired. The open-editor, card-action and annotation setters take no part in this and write
 * straight to their stores. Names given as strings pass through fromRaw: an unknown one reads as
 * no shortcut or as disabled, and writes nothing.
 */
#include "ConfigurationShortcutStores.h"

#include "Features/QuickAccess/Managers/QuickAccessManager.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"

// Only marks the batch; suppression waits for the first real change. The mark is a flag, not a
// count, so batches do not nest: the first endChanges closes them.
void ConfigurationShortcutStores::beginChanges() {
    m_batching = true;
}

void ConfigurationShortcutStores::endChanges() {
    m_batching = false;
    // No global value changed in this batch, so there is no suppression to end.
    if (!m_holding)
        return;
    // Reset before the call, so the next batch starts clean and an endChanges made during the call
    // finds nothing left to end.
    m_holding = false;
    m_stores.keyboard->endTemporaryShortcutSuppression();
}

// With three changed shortcuts in a batch, the first call begins suppression, the other two return
// early, and endChanges ends it once. Outside a batch this does nothing and the setter takes
// effect directly.
void ConfigurationShortcutStores::changing() {
    if (!m_batching || m_holding)
        return;
    m_holding = true;
    m_stores.keyboard->beginTemporaryShortcutSuppression();
}

bool ConfigurationShortcutStores::globalShortcutsEnabled() const {
    return m_stores.keyboard->isEnabled();
}

void ConfigurationShortcutStores::setGlobalShortcutsEnabled(bool enabled) {
    if (m_stores.keyboard->isEnabled() == enabled)
        return;
    // Has to come before the write, so the hot keys are already suppressed when the manager
    // changes them. The other global setters keep the same order.
    changing();
    enabled ? m_stores.keyboard->enable() : m_stores.keyboard->disable();
}

std::optional<ShortcutConfig> ConfigurationShortcutStores::globalShortcut(GlobalShortcutKind kind) const {
    return m_stores.keyboard->shortcut(kind);
}

bool ConfigurationShortcutStores::isGlobalShortcutEnabled(GlobalShortcutKind kind) const {
    return m_stores.keyboard->isShortcutEnabled(kind);
}

void ConfigurationShortcutStores::setGlobalShortcut(GlobalShortcutKind kind,
                                                    const std::optional<ShortcutConfig>& shortcut) {
    // Compares optionals, so clearing a shortcut that is already cleared also counts as no change.
    if (m_stores.keyboard->shortcut(kind) == shortcut)
        return;
    changing();
    m_stores.keyboard->setShortcut(kind, shortcut);
}

// The on/off state is compared and written apart from the key combination, so changing one does
// not touch the other here.
void ConfigurationShortcutStores::setGlobalShortcutEnabled(bool enabled, GlobalShortcutKind kind) {
    if (m_stores.keyboard->isShortcutEnabled(kind) == enabled)
        return;
    changing();
    m_stores.keyboard->setShortcutEnabled(enabled, kind);
}

bool ConfigurationShortcutStores::openEditorShortcutEnabled() const {
    return m_stores.quickAccess->openEditorShortcutEnabled();
}

// Hands the value over without comparing it first, even when it equals the stored one.
void ConfigurationShortcutStores::setOpenEditorShortcutEnabled(bool enabled) {
    m_stores.quickAccess->setOpenEditorShortcutEnabled(enabled);
}

std::optional<ShortcutConfig> ConfigurationShortcutStores::openEditorShortcut() const {
    return m_stores.quickAccess->openEditorShortcut();
}

void ConfigurationShortcutStores::setOpenEditorShortcut(const std::optional<ShortcutConfig>& shortcut) {
    m_stores.quickAccess->setOpenEditorShortcut(shortcut);
}

bool ConfigurationShortcutStores::cardActionShortcutsEnabled() const {
    return m_stores.cardActions->isEnabled();
}

void ConfigurationShortcutStores::setCardActionShortcutsEnabled(bool enabled) {
    m_stores.cardActions->setIsEnabled(enabled);
}

// An unknown action gives the same empty answer as an action without a shortcut, so callers cannot
// tell the two apart.
std::optional<ShortcutConfig> ConfigurationShortcutStores::cardActionShortcut(const QString& action) const {
    const auto kind = fromRaw<QuickAccessActionKind>(action);
    return kind ? m_stores.cardActions->shortcut(*kind) : std::nullopt;
}

// Asks about this one action; the overall switch has its own getter, cardActionShortcutsEnabled,
// and is not consulted here.
bool ConfigurationShortcutStores::isCardActionShortcutEnabled(const QString& action) const {
    const auto kind = fromRaw<QuickAccessActionKind>(action);
    return kind && m_stores.cardActions->isEnabled(*kind);
}

void ConfigurationShortcutStores::setCardActionShortcut(const QString& action,
                                                        const std::optional<ShortcutConfig>& shortcut) {
    // The store takes the value first and the kind second, the reverse of this method. An empty
    // shortcut for a known action is still passed on.
    if (const auto kind = fromRaw<QuickAccessActionKind>(action))
        m_stores.cardActions->setShortcut(shortcut, *kind);
}

void ConfigurationShortcutStores::setCardActionShortcutEnabled(const QString& action, bool enabled) {
    if (const auto kind = fromRaw<QuickAccessActionKind>(action))
        m_stores.cardActions->setEnabled(enabled, *kind);
}

// Tools use a single character, where the actions further down use a full ShortcutConfig.
std::optional<QChar> ConfigurationShortcutStores::annotateToolShortcut(const QString& tool) const {
    const auto type = fromRaw<AnnotationToolType>(tool);
    return type ? m_stores.annotate->shortcut(*type) : std::nullopt;
}

bool ConfigurationShortcutStores::isAnnotateToolShortcutEnabled(const QString& tool) const {
    const auto type = fromRaw<AnnotationToolType>(tool);
    return type && m_stores.annotate->isShortcutEnabled(*type);
}

void ConfigurationShortcutStores::setAnnotateToolShortcut(const QString& tool,
                                                          std::optional<QChar> character) {
    if (const auto type = fromRaw<AnnotationToolType>(tool))
        m_stores.annotate->setShortcut(character, *type);
}

void ConfigurationShortcutStores::setAnnotateToolShortcutEnabled(const QString& tool, bool enabled) {
    if (const auto type = fromRaw<AnnotationToolType>(tool))
        m_stores.annotate->setShortcutEnabled(enabled, *type);
}

// Calls the same shortcut() name as the tool getter; the type of `kind` selects the overload. The
// setters and enabled checks have separate names for actions, so keep the two families apart when
// editing.
std::optional<ShortcutConfig>
ConfigurationShortcutStores::annotateActionShortcut(const QString& action) const {
    const auto kind = fromRaw<AnnotateActionShortcutKind>(action);
    return kind ? m_stores.annotate->shortcut(*kind) : std::nullopt;
}

bool ConfigurationShortcutStores::isAnnotateActionShortcutEnabled(const QString& action) const {
    const auto kind = fromRaw<AnnotateActionShortcutKind>(action);
    return kind && m_stores.annotate->isActionShortcutEnabled(*kind);
}

void ConfigurationShortcutStores::setAnnotateActionShortcut(const QString& action,
                                                            const std::optional<ShortcutConfig>& shortcut) {
    if (const auto kind = fromRaw<AnnotateActionShortcutKind>(action))
        m_stores.annotate->setActionShortcut(shortcut, *kind);
}

void ConfigurationShortcutStores::setAnnotateActionShortcutEnabled(const QString& action, bool enabled) {
    if (const auto kind = fromRaw<AnnotateActionShortcutKind>(action))
        m_stores.annotate->setActionShortcutEnabled(enabled, *kind);
}
