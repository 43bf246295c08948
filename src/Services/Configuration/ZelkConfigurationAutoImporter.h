#pragma once

#include "ZelkConfigurationImportResult.h"

#include <QString>
#include <QUrl>
#include <optional>

class UserDefaults;
class ZelkConfigurationService;

enum class ZelkConfigurationAutoImportStatus {
    applied,
    failed,
    skippedMissingFile,
    skippedPermissionRequired,
    skippedUnchanged,
};
QString toRaw(ZelkConfigurationAutoImportStatus status);

struct ZelkConfigurationAutoImportResult {
    ZelkConfigurationAutoImportStatus status = ZelkConfigurationAutoImportStatus::skippedMissingFile;
    QUrl fileURL;
    std::optional<ZelkConfigurationImportResult> importResult; // when an import ran
    std::optional<QString> errorMessage;                       // when reading failed

    qint64 appliedChangeCount() const { return importResult ? importResult->appliedChangeCount : 0; }
    qint64 warningCount() const;
    qint64 errorCount() const;
};

// Imports config.toml when its text differs from the one last applied or written.
namespace ZelkConfigurationAutoImporter {

// Lowercase hexadecimal SHA-256 of the UTF-8 bytes: 64 characters.
QString contentSignature(const QString& text);
// Stores the signature as the applied one; writes nothing when it is already stored.
void markCurrentFileApplied(const QString& text, UserDefaults& defaults);

// Reads through the service's worker and applies through the service, on the caller's (main) thread.
ZelkConfigurationAutoImportResult applyIfNeeded(const QUrl& url, ZelkConfigurationService& service);
ZelkConfigurationAutoImportResult applyIfNeededOnLaunch(ZelkConfigurationService& service);
ZelkConfigurationAutoImportResult applyIfNeededOnLaunch();

} // namespace ZelkConfigurationAutoImporter
