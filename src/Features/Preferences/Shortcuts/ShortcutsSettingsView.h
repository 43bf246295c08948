#pragma once

#include "ShortcutsPaneModel.h"
#include "StoreShortcutOwners.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QMessageBox;
class SettingsForm;
class ShortcutValidationService;

// The Shortcuts pane: every shortcut in one form, bound to its model. Built anew each time the tab
// is shown.
class ShortcutsSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutsSettingsView(ShortcutsPaneModel::Dependencies deps, QWidget* parent = nullptr);
    ~ShortcutsSettingsView() override;

    // The application's stores, with the validation and owners it needs kept alive by the pane.
    static ShortcutsSettingsView*
    makeStandard(StoreShortcutOwners::Dependencies owners,
                 std::function<void(std::optional<ShortcutConfig>)> setOpenEditorShortcut,
                 std::function<void(bool)> setOpenEditorEnabled);

    ShortcutsPaneModel& model() { return *m_model; }
    QCheckBox* masterSwitch() const { return m_master; }
    QMessageBox* disableConfirmation() const { return m_confirmation; }

    // Keeps objects the pane's dependencies point to alive as long as the pane.
    void adopt(std::shared_ptr<void> owned) { m_owned.push_back(std::move(owned)); }

private:
    void build();
    void buildStatusSection();
    void buildGlobalSection();
    void buildCaptureSection();
    void buildRecordingSection();
    void buildToolsSection();
    void buildHistorySection();
    void buildQuickAccessSection();
    void buildCardSection();
    void buildCardRows();
    void buildAnnotateActionsSection();
    void buildToolKeysSection();
    void buildReferenceSection();
    QWidget* addSection(const QString& title, std::function<void()> reset);
    QWidget* caption(const QString& text, int spaceAbove = 0);
    QWidget* globalRow(GlobalShortcutKind kind);
    QWidget* overlayRow(CaptureOverlayShortcutKind kind);
    void sync();
    void askToDisable();

    std::vector<std::shared_ptr<void>> m_owned;
    ShortcutsPaneModel* m_model;
    SettingsForm* m_form = nullptr;
    QCheckBox* m_master = nullptr;
    QMessageBox* m_confirmation = nullptr;
    // The two variants of the desktop-shortcut status: their header and panel each.
    std::pair<QWidget*, QWidget*> m_conflictVariant{};
    std::pair<QWidget*, QWidget*> m_clearVariant{};
    std::vector<QWidget*> m_switchedSections; // shown only while the master switch is on
    QWidget* m_cardPanel = nullptr;
    QWidget* m_cardRows = nullptr;
    unsigned m_cardFootnotes = ~0u;
    std::vector<QAbstractButton*> m_refreshButtons;
    std::vector<std::function<void()>> m_syncs;
    std::vector<std::function<void()>> m_cardSyncs;
};
