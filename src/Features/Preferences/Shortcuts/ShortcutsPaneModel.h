/*
 * Holds the state behind a settings pane for keyboard shortcuts and the operations that change it,
 * with no widget types involved. A view reads values, switch states and row issues through the
 * const getters, sends edits to the handlers and setters, and reads everything again on changed().
 * Global, overlay, editor-action and open-editor values sit in fields; tool, history and card
 * values have no field here, so their getters fetch them on request. Issues live in maps keyed by
 * row. Switching all shortcuts off takes two steps, a request and a confirmation.
 */
#pragma once

#include "Features/QuickAccess/Models/QuickAccessActionKind.h"
#include "Services/Annotation/AnnotateActionShortcutKind.h"
#include "Services/Annotation/AnnotationToolType.h"
#include "Services/Capture/CaptureOverlayShortcut.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Shared/Components/ShortcutValidationIssue.h"
#include "Shared/Components/SingleKeyRecorderView.h"
#include "StoreShortcutOwners.h"

#include <QChar>
#include <QObject>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class KeyboardShortcutManager;
class ShortcutValidationService;
class SystemScreenshotShortcutManager;

// What the Shortcuts pane shows and does, without its widgets: the displayed copies of every
// shortcut, the issue of each row, the change handlers that check a new value before its owner
// stores it, the switches, the section resets and the master switch. The widgets only bind.
// Main thread only.
class ShortcutsPaneModel : public QObject {
    Q_OBJECT
public:
    // The model keeps these pointers raw in m_deps, so whoever fills the struct must keep the
    // managers and the validator alive as long as the model. ShortcutsSettingsView::makeStandard()
    // handles this by handing the validator, and the owners it was built on, to the view.
    struct Dependencies {
        KeyboardShortcutManager* globals = nullptr;
        const ShortcutValidationService* validator = nullptr;
        SystemScreenshotShortcutManager* system = nullptr; // nullptr: no desktop shortcuts known
        // The other owners' stores, as the validation reads them.
        StoreShortcutOwners::Dependencies stores;
        // Writes the quick-access stack's edit-latest-capture key and its switch.
        std::function<void(std::optional<ShortcutConfig>)> setOpenEditorShortcut;
        std::function<void(bool)> setOpenEditorShortcutEnabled;
        // In milliseconds. makeStandard() does not set it, so the standard pane runs with 300; a
        // caller that fills the struct itself can choose another wait.
        int conflictRefreshDelayMs = 300;
    };

    static inline const QString scrollingCaptureDescription =
        QStringLiteral("Guided session for long screenshots");
    static inline const QString objectCutoutDescription =
        QStringLiteral("Select an area, isolate the subject, and optionally auto-crop");

    explicit ShortcutsPaneModel(Dependencies deps, QObject* parent = nullptr);

    // The row defaults: what each row's own reset offers and its section's reset restores.
    static std::optional<ShortcutConfig> defaultShortcut(GlobalShortcutKind kind);
    static std::optional<CaptureOverlayShortcut> defaultShortcut(CaptureOverlayShortcutKind kind);
    static std::optional<ShortcutConfig> defaultShortcut(AnnotateActionShortcutKind kind);
    static AnnotationToolContext toolContext(AnnotationToolType tool);
    static const ShortcutConfig defaultOpenEditorShortcut; // Command+Return

    // Displayed values.
    std::optional<ShortcutConfig> shortcut(GlobalShortcutKind kind) const { return m_global[size_t(kind)]; }
    // The kind's number is the array index here and in the overloads around it, so these enums
    // must count from 0 without gaps.
    std::optional<CaptureOverlayShortcut> shortcut(CaptureOverlayShortcutKind kind) const {
        return m_overlay[size_t(kind)];
    }
    std::optional<ShortcutConfig> shortcut(AnnotateActionShortcutKind kind) const {
        return m_actions[size_t(kind)];
    }
    // An empty result means the tool has no key, which the view passes on as an empty optional
    // text.
    std::optional<QChar> toolKey(AnnotationToolType tool) const;
    std::optional<ShortcutConfig> openEditorShortcut() const { return m_openEditor; }
    bool openEditorShortcutEnabled() const { return m_openEditorEnabled; }
    std::optional<ShortcutConfig> historyToggleModeShortcut() const;
    bool historyToggleModeShortcutEnabled() const;
    bool historyFloatingEnabled() const;
    std::optional<ShortcutConfig> cardShortcut(QuickAccessActionKind action) const;
    bool cardShortcutsEnabled() const;
    bool isCardActionShown(QuickAccessActionKind action) const;

    // Switch readings.
    bool isEnabled(GlobalShortcutKind kind) const;
    // Overlay kinds have no overload: their rows read and set the switch of the matching global
    // kind, area or recording.
    bool isEnabled(AnnotateActionShortcutKind kind) const;
    bool isToolEnabled(AnnotationToolType tool) const;
    bool isCardEnabled(QuickAccessActionKind action) const;

    // Row issues.
    std::optional<ShortcutValidationIssue> issue(GlobalShortcutKind kind) const {
        return find(m_globalIssues, kind);
    }
    std::optional<ShortcutValidationIssue> issue(CaptureOverlayShortcutKind kind) const {
        return find(m_overlayIssues, kind);
    }
    std::optional<ShortcutValidationIssue> issue(AnnotateActionShortcutKind kind) const {
        return find(m_actionIssues, kind);
    }
    std::optional<ShortcutValidationIssue> toolIssue(AnnotationToolType tool) const {
        return find(m_toolIssues, tool);
    }
    std::optional<ShortcutValidationIssue> cardIssue(QuickAccessActionKind action) const {
        return find(m_cardIssues, action);
    }
    std::optional<ShortcutValidationIssue> historyToggleModeIssue() const { return m_historyIssue; }
    std::optional<ShortcutValidationIssue> openEditorIssue() const { return m_openEditorIssue; }
    // Another switched-on tool holding this tool's key.
    std::optional<AnnotationToolType> conflictForTool(AnnotationToolType tool) const;

    bool shortcutsEnabled() const { return m_shortcutsEnabled; }
    bool hasSystemConflict() const { return m_hasSystemConflict; }
    bool isRefreshingConflict() const { return m_pendingRefreshes > 0; }
    // X11 has no per-process accessibility trust: the Fn hint never shows.
    bool showsFnAccessibilityHint() const { return false; }

    // Change handlers: true when the value was stored.
    bool handleGlobalShortcutChange(std::optional<ShortcutConfig> shortcut, GlobalShortcutKind kind);
    bool handleCaptureOverlayShortcutChange(std::optional<CaptureOverlayShortcut> shortcut,
                                            CaptureOverlayShortcutKind kind);
    bool handleAnnotateActionShortcutChange(std::optional<ShortcutConfig> shortcut,
                                            AnnotateActionShortcutKind kind);
    // The key is a single QChar. The view turns an empty recorder text into nullopt and passes on
    // just the first character of a longer one.
    bool handleAnnotateToolShortcutChange(std::optional<QChar> key, AnnotationToolType tool);
    bool handleHistoryToggleModeShortcutChange(std::optional<ShortcutConfig> shortcut);
    bool handleOpenEditorShortcutChange(std::optional<ShortcutConfig> shortcut);
    bool handleCardShortcutChange(std::optional<ShortcutConfig> shortcut, QuickAccessActionKind action);
    // Reads the desktop conflict again after a short delay.
    void refreshSystemConflict();
    // The desktop's keyboard-shortcut settings; a failure is not reported.
    void openSystemScreenshotSettings();

    // Switches.
    void setEnabled(GlobalShortcutKind kind, bool on);
    void setEnabled(AnnotateActionShortcutKind kind, bool on);
    void setToolEnabled(AnnotationToolType tool, bool on);
    void setHistoryToggleModeShortcutEnabled(bool on);
    void setOpenEditorShortcutEnabled(bool on);
    void setCardEnabled(QuickAccessActionKind action, bool on);
    void setCardShortcutsEnabled(bool on);

    // The master switch: turning it off is only asked for; confirmDisable() turns it off.
    void requestShortcutsEnabled(bool on);
    // True between the request and its answer. The view keeps the master checkbox ticked
    // meanwhile, and looks here before it cancels on behalf of a dismissed dialog.
    bool isDisableConfirmationPending() const { return m_disableConfirmationPending; }
    void confirmDisable();
    void cancelDisable();

    // Section resets.
    void resetCaptureSection(bool refresh = true);
    void resetRecordingSection(bool refresh = true);
    void resetToolsSection(bool refresh = true);
    void resetHistorySection(bool refresh = true);
    void resetQuickAccessSection();
    void resetCardSection();
    void resetAnnotateActionsSection();
    void resetAnnotateToolKeysSection();
    void resetToDefaults();

Q_SIGNALS:
    // Anything shown changed; the view reads it all again.
    void changed();
    // The master switch asks for confirmation.
    void disableConfirmationRequested();

private:
    // Returns a copy, so a caller may keep the issue after the map changes. A missing key means
    // the row has no issue.
    template <class Map, class Key>
    static std::optional<ShortcutValidationIssue> find(const Map& map, Key key) {
        auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional(it->second);
    }
    // An empty issue erases the entry instead of storing a blank one. That keeps the rule find()
    // relies on, that a key in the map is a row with a problem, and lets one call with a fresh
    // result either set or clear the mark.
    template <class Map, class Key>
    static void apply(Map& map, Key key, const std::optional<ShortcutValidationIssue>& issue) {
        if (issue)
            map[key] = *issue;
        else
            map.erase(key);
    }
    void readSystemConflict();
    void storeGlobal(GlobalShortcutKind kind, std::optional<ShortcutConfig> shortcut);
    std::optional<ShortcutValidationIssue> registrationIssue(GlobalShortcutKind kind) const;
    std::optional<ShortcutValidationIssue> actionConflict(const ShortcutConfig& shortcut,
                                                          AnnotateActionShortcutKind kind) const;
    void resetGlobals(const std::vector<GlobalShortcutKind>& kinds);
    void revalidateGlobals(const std::vector<GlobalShortcutKind>& kinds);
    void revalidateOverlay(CaptureOverlayShortcutKind kind);
    void revalidateActions();
    void revalidateTools();
    void revalidateCards();
    void refreshRegistrationAndConflict();

    Dependencies m_deps;
    // One slot per enumerator. The size follows EnumCases, so a new kind gets its slot once it is
    // listed there; if the highest-numbered kind were left out of the list, shortcut() would index
    // past the end.
    std::array<std::optional<ShortcutConfig>, EnumCases<GlobalShortcutKind>::all.size()> m_global;
    // The size is written by hand, unlike its neighbours. A third overlay kind, numbered 2, would
    // read beyond the array until this grows with it.
    std::array<std::optional<CaptureOverlayShortcut>, 2> m_overlay;
    std::array<std::optional<ShortcutConfig>, EnumCases<AnnotateActionShortcutKind>::all.size()> m_actions;
    std::optional<ShortcutConfig> m_openEditor;
    bool m_openEditorEnabled = false;
    std::map<GlobalShortcutKind, bool> m_globalEnabled;
    std::map<AnnotateActionShortcutKind, bool> m_actionEnabled;
    std::map<GlobalShortcutKind, ShortcutValidationIssue> m_globalIssues;
    std::map<CaptureOverlayShortcutKind, ShortcutValidationIssue> m_overlayIssues;
    std::map<AnnotateActionShortcutKind, ShortcutValidationIssue> m_actionIssues;
    std::map<AnnotationToolType, ShortcutValidationIssue> m_toolIssues;
    std::map<QuickAccessActionKind, ShortcutValidationIssue> m_cardIssues;
    std::optional<ShortcutValidationIssue> m_historyIssue;
    std::optional<ShortcutValidationIssue> m_openEditorIssue;
    bool m_shortcutsEnabled = true;
    // Kept apart from m_shortcutsEnabled because the shortcuts stay on while the question is open.
    bool m_disableConfirmationPending = false;
    bool m_hasSystemConflict = false;
    // A count and not a flag, because a second refresh can be requested while the first still
    // waits. With two pending and one finished it reads 1, and isRefreshingConflict() still
    // answers true; the busy state ends at 0.
    int m_pendingRefreshes = 0;
};
