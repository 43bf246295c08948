#pragma once

#include "Services/Cloud/CloudCredentialTransferService.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

// The import sheet: unlocks one chosen archive with its passphrase. The file is read with a bound
// and decrypted away from the main thread; the controls are locked meanwhile.
class CloudImportSheetModel : public QObject, public std::enable_shared_from_this<CloudImportSheetModel> {
    Q_OBJECT
public:
    // Archives are a few hundred bytes; anything larger is refused before it is read whole.
    static constexpr qint64 maximumArchiveBytes = 64 * 1024;
    using Import = std::function<QCoro::Task<CloudTransferResult<CloudCredentialTransferPayload>>(
        QUrl file, QString passphrase)>;
    static Import standardImport();
    // Reads at most one byte past the bound; a longer file is not a valid archive.
    static CloudTransferResult<CloudCredentialTransferPayload> importBounded(const QUrl& file,
                                                                             const QString& passphrase);
    static std::shared_ptr<CloudImportSheetModel> make(QUrl file, Import import);

    QUrl fileURL;
    QString passphrase;
    std::optional<QString> errorMessage;
    bool isImporting = false;
    std::function<void(const CloudCredentialTransferPayload&)> onImported;

    bool canImport() const { return !passphrase.isEmpty() && !isImporting; }
    void importArchive();

Q_SIGNALS:
    void changed();

private:
    CloudImportSheetModel(QUrl file, Import import) : fileURL(std::move(file)), m_import(std::move(import)) {}
    static QCoro::Task<void> run(std::shared_ptr<CloudImportSheetModel> self, QString passphrase);
    Import m_import;
};

// The export sheet: checks the passphrase pair, asks for the destination and writes the archive
// away from the main thread.
class CloudExportSheetModel : public QObject, public std::enable_shared_from_this<CloudExportSheetModel> {
    Q_OBJECT
public:
    struct Dependencies {
        // Hands the file chosen to `chosen`; nothing when the panel was cancelled.
        std::function<void(const QString& suggestedName, std::function<void(std::optional<QUrl>)> chosen)>
            chooseDestination;
        std::function<QCoro::Task<CloudTransferResult<void>>(CloudCredentialTransferPayload, QUrl, QString)>
            write;
    };
    static Dependencies standard();
    static std::shared_ptr<CloudExportSheetModel> make(CloudCredentialTransferPayload payload,
                                                       Dependencies deps);

    CloudCredentialTransferPayload payload;
    QString passphrase;
    QString confirmPassphrase;
    std::optional<QString> errorMessage;
    bool isExporting = false;
    std::function<void(const QUrl&)> onExported;

    void exportArchive();

Q_SIGNALS:
    void changed();

private:
    CloudExportSheetModel(CloudCredentialTransferPayload p, Dependencies deps)
        : payload(std::move(p)), m_deps(std::move(deps)) {}
    static QCoro::Task<void> run(std::shared_ptr<CloudExportSheetModel> self, QUrl destination);
    Dependencies m_deps;
};
