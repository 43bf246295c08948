/*
 * Asks the user for the configuration folder and turns the answer into a usable config file.
 * grantSuggestedConfigAccess prepares a start folder and gives the panel to a picker,
 * openFolderDialog unless the caller passes another, whose callback sends a real choice to
 * grantChosen. There configDirectory maps the choice to a folder, which is created if needed and
 * remembered by the service before the config file is ensured and auto-imported. Refusals travel
 * as ZelkConfigurationAccessGrantError, while a cancel is a success without a value.
 */
#include "ZelkConfigurationAccessGranting.h"

#include "Shared/Localization/Texts/PreferencesAdvanced.h"
#include "ZelkConfigurationService.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

QString ZelkConfigurationAccessGrantError::localizedDescription() const {
    if (kind == Kind::file && fileError)
        return fileError->localizedDescription();
    return L10n::PreferencesAdvanced::configDirectoryMismatch(directoryPath);
}

namespace ZelkConfigurationAccessGranting {

void openFolderDialog(const ZelkConfigurationFolderPanel& panel,
                      const std::function<void(std::optional<QUrl>)>& chosen) {
    auto* dialog = new QFileDialog(nullptr, panel.title, panel.directoryURL.toLocalFile());
    // The dialog has no parent to free it, so it deletes itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setFilter(dialog->filter() | QDir::Hidden);
    dialog->setLabelText(QFileDialog::Accept, panel.prompt);
    // Qt's own dialog has a grid layout to extend; if the cast ever yields null, the message is
    // left out and the dialog still works.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* label = new QLabel(panel.message, dialog);
        label->setWordWrap(true);
        // rowCount() is the first row past the existing ones, so the label goes below them and
        // spans the full width.
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    // open() returns at once, so the handler keeps its own copy of `chosen`. finished comes for
    // accept and reject alike, which is how a cancel reaches the caller as nullopt.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        const QList<QUrl> urls = dialog->selectedUrls();
        chosen(result == QDialog::Accepted && !urls.isEmpty() ? std::optional(urls.first()) : std::nullopt);
    });
    dialog->open();
}

std::expected<QUrl, ZelkConfigurationAccessGrantError>
configDirectory(const ZelkConfigurationService& service, const QUrl& chosen) {
    if (service.isSuggestedConfigDirectory(chosen))
        return chosen;
    // Picking the parent or the root still yields the suggested folder itself, never the folder
    // that was picked.
    if (service.isSuggestedConfigParentDirectory(chosen) || service.isSuggestedConfigRootDirectory(chosen))
        return service.suggestedConfigDirectoryURL();
    return std::unexpected(
        ZelkConfigurationAccessGrantError{ZelkConfigurationAccessGrantError::Kind::unexpectedDirectory,
                                          service.suggestedConfigDirectoryURL().toLocalFile(), std::nullopt});
}

void grantSuggestedConfigAccess(ZelkConfigurationService& service,
                                const std::function<void(ZelkConfigurationGrantAnswer)>& answered,
                                const QString& title, const QString& message, const QString& prompt,
                                const ZelkConfigurationFolderPicker& picker) {
    const QString suggested = service.suggestedConfigDirectoryURL().toLocalFile();
    QDir().mkpath(suggested); // a failure shows when the chosen folder is made below

    // The deepest existing folder wins: suggested, then its parent, then the root. Each is a
    // choice configDirectory accepts, so confirming the start folder unchanged works.
    QString start = service.suggestedConfigRootDirectoryURL().toLocalFile();
    if (QFileInfo(suggested).isDir())
        start = suggested;
    else if (QFileInfo(service.suggestedConfigParentDirectoryURL().toLocalFile()).isDir())
        start = service.suggestedConfigParentDirectoryURL().toLocalFile();
    const ZelkConfigurationFolderPanel panel{
        title.isEmpty() ? L10n::PreferencesAdvanced::configDirectoryPanelTitle() : title,
        message.isEmpty() ? L10n::PreferencesAdvanced::configDirectoryPanelMessage(suggested) : message,
        prompt.isEmpty() ? L10n::PreferencesAdvanced::configDirectoryPanelPrompt() : prompt,
        QUrl::fromLocalFile(start)};
    picker(panel, [&service, answered](const std::optional<QUrl>& chosen) {
        // An empty URL counts as a cancel, not as a wrong folder.
        if (!chosen || chosen->isEmpty())
            answered(std::optional<ZelkConfigurationAccessGrantResult>());
        else
            answered(grantChosen(service, *chosen));
    });
}

ZelkConfigurationGrantAnswer grantChosen(ZelkConfigurationService& service, const QUrl& chosen) {
    using Kind = ZelkConfigurationAccessGrantError::Kind;
    auto fileFailure = [](ZelkConfigurationFileError error) {
        return std::unexpected(ZelkConfigurationAccessGrantError{Kind::file, {}, std::move(error)});
    };
    // Cleaning drops trailing slashes and dot segments before the comparison: "/a/b/../c/" becomes
    // "/a/c".
    const auto folder = configDirectory(service, QUrl::fromLocalFile(QDir::cleanPath(chosen.toLocalFile())));
    if (!folder)
        return std::unexpected(folder.error());
    const QString folderPath = folder->toLocalFile();
    if (!QFileInfo(folderPath).isDir() && !QDir().mkpath(folderPath))
        return fileFailure(ZelkConfigurationFileError::fileSystem(
            folderPath, QStringLiteral("the folder could not be created")));
    if (auto remembered = service.rememberConfigDirectoryAccess(*folder); !remembered)
        return fileFailure(remembered.error());
    const auto file = service.ensureConfigExists(ZelkConfigurationService::configFileURL(*folder));
    if (!file)
        return fileFailure(file.error());
    // A failed import does not fail the grant; its status travels inside the result.
    return ZelkConfigurationAccessGrantResult{*file,
                                              ZelkConfigurationAutoImporter::applyIfNeeded(*file, service)};
}

} // namespace ZelkConfigurationAccessGranting
