/*
 * Builds a card's menu once, in the constructor, with each entry forwarding to the controller or,
 * for uploads, to the manager. The entries hold their own copy of the record, so they don't depend
 * on the caller's reference, but the controller and manager are plain pointers that must outlive
 * the menu.
 */
#include "HistoryContextMenu.h"

#include "Features/History/HistoryWindowController.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Localization/Texts/PreferencesHistory.h"

HistoryContextMenu::HistoryContextMenu(const CaptureHistoryRecord& record, HistoryFloatingManager* manager,
                                       HistoryWindowController* controller, bool cloudConfigured,
                                       QWidget* parent)
    : QMenu(parent) {
    setObjectName(QStringLiteral("historyContextMenu"));
    addAction(L10n::PreferencesHistory::showInFileManager(), this, [controller, record] {
        if (controller)
            controller->revealItem(record);
    });
    addAction(L10n::Common::copy(), this, [controller, record] {
        if (controller)
            controller->copyToClipboard({record});
    });
    addAction(L10n::PreferencesHistory::editCapture(), this, [controller, record] {
        if (controller)
            controller->openItem(record);
    });
    // Without cloud storage or a manager there is no upload entry and uploadAction() stays null.
    // The check also covers the action below, which uses the manager untested.
    if (cloudConfigured && manager) {
        const std::optional<HistoryCloudUploadState> state = manager->cloudUploadState(record);
        QString title = L10n::PreferencesHistory::uploadToCloud();
        QString symbol = QStringLiteral("icloud.and.arrow.up");
        if (state == HistoryCloudUploadState::uploading) {
            title = L10n::PreferencesHistory::uploadingToCloud();
        } else if (state == HistoryCloudUploadState::completed) {
            title = L10n::PreferencesHistory::uploadedToCloud();
            symbol = QStringLiteral("checkmark.icloud");
        }
        m_upload = addAction(SymbolImage::themedIcon(symbol), title, this,
                             [manager, record] { manager->uploadToCloud(record); });
        // Enabled only without an upload state: an uploading or just completed record shows its
        // progress as the title and can't be sent again from here.
        m_upload->setEnabled(!state);
    }
    addSeparator();
    // Deleting from here asks like the selection's delete: one click must not throw a capture away.
    addAction(L10n::Common::deleteAction(), this, [controller, record] {
        if (controller)
            controller->deleteRecords({record}, true);
    });
}
