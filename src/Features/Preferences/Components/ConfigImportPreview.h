#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What importing a backup would change, worked out before anything is touched: the settings whose
// value differs from the current ones, by key path, and the changes a person must not miss (where
// captures are saved, and where recognition models send images).
struct ConfigImportPreview {
    static constexpr int listedChanges = 10;

    QStringList changedKeyPaths; // in key order
    std::optional<QString> exportFolder;
    QStringList modelBaseURLs;

    // Compares the backup's text with the current settings' text; nothing when either cannot be read.
    static std::optional<ConfigImportPreview> make(const QString& currentTOML, const QString& backupTOML);

    // The question's text: the first ten key paths, "and N more", then the named changes.
    QString message() const;
};
