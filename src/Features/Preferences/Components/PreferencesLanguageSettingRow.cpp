/*
 * Shows a language picker in a settings row and passes the choice on to AppLanguageManager. A
 * choice that needs no relaunch is applied directly; one that does is held as pending while a
 * confirmation box is open, and is then stored before the relaunch starts. syncFromManager redraws
 * the row from the manager's state, so the picker shows the stored language and not the last
 * click. m_isRelaunching blocks further choices until the relaunch fails or is cancelled.
 */
#include "PreferencesLanguageSettingRow.h"

#include "SettingRow.h"
#include "Shared/Localization/AppLanguageManager.h"
#include "Shared/Localization/L10n.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesGeneral.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

PreferencesLanguageSettingRow::PreferencesLanguageSettingRow(AppLanguageManager& manager, QWidget* parent)
    : QWidget(parent), m_manager(manager) {
    m_picker = new QComboBox;
    m_picker->setAccessibleName(L10n::PreferencesGeneral::languageTitle());
    // Must stay the first item: syncFromManager falls back to index 0 when the stored identifier
    // is not in the list.
    m_picker->addItem(L10n::PreferencesGeneral::languageSystem(), QString());
    // Each language in its own name, never translated.
    for (const AppLanguageOption& option : m_manager.availableOptions())
        m_picker->addItem(option.displayName, option.identifier);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_row = new SettingRow(QStringLiteral("globe"), L10n::PreferencesGeneral::languageTitle(), std::nullopt,
                           std::nullopt, m_picker, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);

    // The activated signal comes only from the user, not from setCurrentIndex, so syncFromManager
    // can move the picker without starting another selection.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { selectLanguage(m_picker->itemData(index).toString()); });
    connect(&m_manager, &AppLanguageManager::selectedLanguageIdentifierChanged, this,
            &PreferencesLanguageSettingRow::syncFromManager);
    // The relaunch goes on after the quit's questions: it can still fail, or be cancelled in one.
    connect(&m_manager, &AppLanguageManager::relaunchFailed, this, [this](const AppRelaunchError& error) {
        endRelaunch();
        presentRelaunchError(error.localizedDescription());
    });
    connect(&m_manager, &AppLanguageManager::relaunchCancelled, this,
            &PreferencesLanguageSettingRow::endRelaunch);
    syncFromManager();
}

void PreferencesLanguageSettingRow::endRelaunch() {
    // Cleared before the sync, which enables the picker only when no relaunch is under way.
    m_isRelaunching = false;
    syncFromManager();
}

void PreferencesLanguageSettingRow::syncFromManager() {
    const QString selected = m_manager.selectedLanguageIdentifier();
    const int index = m_picker->findData(selected);
    m_picker->setCurrentIndex(index >= 0 ? index : 0);
    m_picker->setEnabled(!m_isRelaunching);
    // The hint about restarting shows while the stored language still needs a relaunch to take
    // effect.
    m_row->setDescription(m_manager.requiresRelaunch(selected)
                              ? L10n::PreferencesGeneral::languageRestartHint()
                              : L10n::PreferencesGeneral::languageDescription());
}

void PreferencesLanguageSettingRow::selectLanguage(const QString& identifier) {
    if (m_isRelaunching)
        return;
    // Picking the current entry also sends activated; nothing is stored, and the row is only
    // redrawn.
    if (identifier == m_manager.selectedLanguageIdentifier()) {
        syncFromManager();
        return;
    }
    if (m_manager.requiresRelaunch(identifier)) {
        m_pendingLanguageIdentifier = identifier;
        // The picker goes on showing the stored choice until the change is confirmed.
        syncFromManager();
        showRelaunchConfirmation();
        return;
    }
    m_manager.selectLanguage(identifier);
}

void PreferencesLanguageSettingRow::showRelaunchConfirmation() {
    // One confirmation at a time; a box that is still open keeps its place.
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(L10n::PreferencesGeneral::languageRelaunchConfirmationTitle());
    box->setInformativeText(L10n::PreferencesGeneral::languageRelaunchConfirmationMessage());
    QPushButton* cancel = box->addButton(L10n::mnemonicSafe(L10n::Common::cancel()), QMessageBox::RejectRole);
    QPushButton* relaunch =
        box->addButton(L10n::mnemonicSafe(L10n::PreferencesGeneral::languageRelaunchConfirmationAction()),
                       QMessageBox::AcceptRole);
    // relaunchApplication finds this button by its object name, so the two strings must stay the
    // same.
    relaunch->setObjectName(QStringLiteral("relaunch"));
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setDefaultButton(relaunch);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, relaunch](QAbstractButton* button) {
        if (button == relaunch)
            applyPendingLanguageChange();
        else
            m_pendingLanguageIdentifier.reset();
    });
    // Closed by the window manager: as Cancel.
    connect(box, &QMessageBox::rejected, this, [this] {
        // Once a relaunch has begun, applyPendingLanguageChange has already dealt with the pending
        // choice, so nothing is left to drop.
        if (!m_isRelaunching)
            m_pendingLanguageIdentifier.reset();
    });
    m_confirmation = box;
    box->open();
}

void PreferencesLanguageSettingRow::applyPendingLanguageChange() {
    // Without a pending choice there is nothing to store, so a repeated call does not relaunch
    // again.
    if (!m_pendingLanguageIdentifier)
        return;
    const QString identifier = *m_pendingLanguageIdentifier;
    // The language is stored before the relaunch is asked for, so the choice remains even if the
    // relaunch then fails.
    m_manager.selectLanguage(identifier);
    m_pendingLanguageIdentifier.reset();
    relaunchApplication();
}

void PreferencesLanguageSettingRow::relaunchApplication() {
    if (m_isRelaunching)
        return;
    // Set at once, not in the deferred call, so that a second request arriving before the event
    // loop runs is turned away.
    m_isRelaunching = true;
    m_picker->setEnabled(false);
    if (m_confirmation)
        if (auto* relaunch = m_confirmation->findChild<QPushButton*>(QStringLiteral("relaunch")))
            relaunch->setEnabled(false);
    // After the alert has closed, like a task started on the main queue.
    QTimer::singleShot(0, this, [this] {
        const auto result = m_manager.relaunchApplication();
        if (result)
            return; // the application is quitting; the row stays disabled until it has
        // The row is made usable again before the error box opens.
        endRelaunch();
        presentRelaunchError(result.error().localizedDescription());
    });
}

// Serves both an immediate failure and one the manager reports later. The box deletes itself when
// closed, and open returns without waiting for the user.
void PreferencesLanguageSettingRow::presentRelaunchError(const QString& description) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, L10n::PreferencesGeneral::languageRelaunchErrorTitle(),
                        L10n::PreferencesGeneral::languageRelaunchErrorTitle(), QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setInformativeText(description);
    box->addButton(L10n::mnemonicSafe(L10n::Common::ok()), QMessageBox::AcceptRole);
    m_relaunchError = box;
    box->open();
}
