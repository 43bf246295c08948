#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Names, creates and measures the application's own captures folder,
// $XDG_DATA_HOME/Zelk Rovozizoro/Captures.
class CaptureStorageManager {
public:
    static inline const QString appSupportFolderName = QStringLiteral("Zelk Rovozizoro");
    static inline const QString capturesFolderName = QStringLiteral("Captures");

    // `applicationSupportBase` answers the folder that holds the application-support folder
    // ($XDG_DATA_HOME); empty means there is none.
    explicit CaptureStorageManager(std::function<QString()> applicationSupportBase = {});
    static CaptureStorageManager& shared();

    std::optional<QUrl> capturesDirectoryURL() const;
    // Creates the folder when nothing is there; a file in its place is an error, not a folder.
    std::optional<QUrl> ensureCapturesDirectory() const;
    // Bytes of the regular files at any depth, hidden entries and symbolic links left out.
    // Walks on a worker thread; never creates the folder.
    QCoro::Task<qint64> calculateCacheSize() const;
    static qint64 sizeOfFolder(const QString& path);

    // "Empty" for 0, else the platform's file-size text (bytes, KB, MB, GB in steps of 1000).
    static QString formattedSize(qint64 bytes);

private:
    std::function<QString()> m_applicationSupportBase;
};
