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
// Shows the panel; `chosen` gets the chosen folder, or nothing when the user cancelled.
using ZelkConfigurationFolderPicker =
    std::function<void(const ZelkConfigurationFolderPanel&, std::function<void(std::optional<QUrl>)> chosen)>;
// What a grant came to: nothing when the user cancelled.
using ZelkConfigurationGrantAnswer =
    std::expected<std::optional<ZelkConfigurationAccessGrantResult>, ZelkConfigurationAccessGrantError>;

// The one dialog that lets a sandboxed process use the configuration folder: only that folder,
// the folder holding it or the home folder (both meaning it) are accepted. Main thread.
namespace ZelkConfigurationAccessGranting {

// Qt's own folder dialog (not the desktop's), showing hidden folders.
void openFolderDialog(const ZelkConfigurationFolderPanel& panel,
                      const std::function<void(std::optional<QUrl>)>& chosen);

// The configuration folder a choice stands for.
std::expected<QUrl, ZelkConfigurationAccessGrantError>
configDirectory(const ZelkConfigurationService& service, const QUrl& chosen);

// `answered` gets the grant once the panel is answered. Empty texts take the panel's own. The
// service outlives the panel (the process's own).
void grantSuggestedConfigAccess(ZelkConfigurationService& service,
                                const std::function<void(ZelkConfigurationGrantAnswer)>& answered,
                                const QString& title = {}, const QString& message = {},
                                const QString& prompt = {},
                                const ZelkConfigurationFolderPicker& picker = openFolderDialog);
// The grant of the folder `chosen` in the panel.
ZelkConfigurationGrantAnswer grantChosen(ZelkConfigurationService& service, const QUrl& chosen);

} // namespace ZelkConfigurationAccessGranting
