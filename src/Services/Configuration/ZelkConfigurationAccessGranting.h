#pragma once

#include "ZelkConfigurationAutoImporter.h"
#include "ZelkConfigurationFileError.h"

#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

class ZelkConfigurationService;

struct ZelkConfigurationAccessGrantResult {
    QUrl configURL;
    ZelkConfigurationAutoImportResult autoImportResult;
};

struct ZelkConfigurationAccessGrantError {
    enum class Kind { unexpectedDirectory, file };
    Kind kind = Kind::unexpectedDirectory;
    QString directoryPath; // unexpectedDirectory: the suggested configuration folder
    std::optional<ZelkConfigurationFileError> fileError;

    QString localizedDescription() const;
};

// What the folder panel shows.
struct ZelkConfigurationFolderPanel {
    QString title;
    QString message;
    QString prompt;
    QUrl directoryURL; // where it opens
};
// Shows the panel; the chosen folder, or nothing when the user cancelled.
using ZelkConfigurationFolderPicker = std::function<std::optional<QUrl>(const ZelkConfigurationFolderPanel&)>;

// The one dialog that lets a sandboxed process use the configuration folder: only that folder,
// the folder holding it or the home folder (both meaning it) are accepted. Main thread.
namespace ZelkConfigurationAccessGranting {

// Qt's own folder dialog (not the desktop's), showing hidden folders.
std::optional<QUrl> runFolderDialog(const ZelkConfigurationFolderPanel& panel);

// The configuration folder a choice stands for.
std::expected<QUrl, ZelkConfigurationAccessGrantError>
configDirectory(const ZelkConfigurationService& service, const QUrl& chosen);

// Nothing when the user cancelled. Empty texts take the panel's own.
std::expected<std::optional<ZelkConfigurationAccessGrantResult>, ZelkConfigurationAccessGrantError>
grantSuggestedConfigAccess(ZelkConfigurationService& service, const QString& title = {},
                           const QString& message = {}, const QString& prompt = {},
                           const ZelkConfigurationFolderPicker& picker = runFolderDialog);

} // namespace ZelkConfigurationAccessGranting
