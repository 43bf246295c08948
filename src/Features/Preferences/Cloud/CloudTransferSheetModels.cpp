#include "CloudTransferSheetModels.h"

#include "CloudCredentialFormModel.h"
#include "Shared/Localization/Texts/CloudTransfer.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QtConcurrentRun>

CloudTransferResult<CloudCredentialTransferPayload>
CloudImportSheetModel::importBounded(const QUrl& file, const QString& passphrase) {
    QFile archive(file.toLocalFile());
    if (!archive.open(QIODevice::ReadOnly))
        return std::unexpected(
            CloudCredentialTransferError{CloudCredentialTransferError::Kind::file, 0, archive.errorString()});
    const QByteArray bytes = archive.read(maximumArchiveBytes + 1);
    if (bytes.size() > maximumArchiveBytes)
        return std::unexpected(
            CloudCredentialTransferError{CloudCredentialTransferError::Kind::invalidArchive, 0, {}});
    return CloudCredentialTransferService::importArchive(bytes, passphrase);
}

CloudImportSheetModel::Import CloudImportSheetModel::standardImport() {
    return [](QUrl file,
              QString passphrase) -> QCoro::Task<CloudTransferResult<CloudCredentialTransferPayload>> {
        auto job = QtConcurrent::run([file, passphrase] { return importBounded(file, passphrase); });
        co_return co_await job;
    };
}

std::shared_ptr<CloudImportSheetModel> CloudImportSheetModel::make(QUrl file, Import import) {
    return std::shared_ptr<CloudImportSheetModel>(
        new CloudImportSheetModel(std::move(file), std::move(import)));
}

void CloudImportSheetModel::importArchive() {
    if (!canImport())
        return;
    errorMessage.reset();
    isImporting = true;
    Q_EMIT changed();
    run(shared_from_this(), passphrase);
}

QCoro::Task<void> CloudImportSheetModel::run(std::shared_ptr<CloudImportSheetModel> self,
                                             QString passphrase) {
    auto importing = self->m_import(self->fileURL, passphrase);
    const auto result = co_await importing;
    self->isImporting = false;
    if (!result) {
        self->errorMessage = result.error().localizedDescription();
        self->passphrase.clear();
        Q_EMIT self->changed();
        co_return;
    }
    Q_EMIT self->changed();
    if (self->onImported)
        self->onImported(*result);
}

CloudExportSheetModel::Dependencies CloudExportSheetModel::standard() {
    Dependencies deps;
    deps.chooseDestination = [](const QString& suggestedName,
                                const std::function<void(std::optional<QUrl>)>& chosen) {
        auto* panel = new QFileDialog(nullptr, L10n::CloudTransfer::exportTitle());
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowModality(Qt::ApplicationModal);
        panel->setAcceptMode(QFileDialog::AcceptSave);
        panel->setLabelText(QFileDialog::LookIn, L10n::CloudTransfer::savePanelMessage());
        panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        panel->selectFile(suggestedName);
        panel->setDefaultSuffix(CloudCredentialTransferService::archiveExtension);
        QObject::connect(panel, &QFileDialog::finished, panel, [panel, chosen](int result) {
            const QList<QUrl> urls = panel->selectedUrls();
            chosen(result == QDialog::Accepted && !urls.isEmpty() ? std::optional(urls.first())
                                                                  : std::nullopt);
        });
        panel->open();
    };
    deps.write = [](CloudCredentialTransferPayload payload, QUrl destination, QString passphrase) {
        return CloudCredentialTransferService::exportArchiveInBackground(
            std::move(payload), std::move(destination), std::move(passphrase));
    };
    return deps;
}

std::shared_ptr<CloudExportSheetModel> CloudExportSheetModel::make(CloudCredentialTransferPayload payload,
                                                                   Dependencies deps) {
    return std::shared_ptr<CloudExportSheetModel>(
        new CloudExportSheetModel(std::move(payload), std::move(deps)));
}

void CloudExportSheetModel::exportArchive() {
    if (isExporting)
        return;
    errorMessage.reset();
    const int minimum = CloudCredentialTransferService::minimumPassphraseLength;
    if (CloudCredentialFormModel::graphemeCount(passphrase) < minimum) {
        errorMessage = L10n::CloudTransfer::passphraseTooShort(minimum);
    } else if (passphrase != confirmPassphrase) {
        errorMessage = L10n::CloudTransfer::passphrasesDoNotMatch();
    }
    if (errorMessage) {
        Q_EMIT changed();
        return;
    }
    m_deps.chooseDestination(CloudCredentialTransferService::suggestedArchiveFileName(payload),
                             [weak = weak_from_this()](const std::optional<QUrl>& destination) {
                                 const auto self = weak.lock();
                                 if (!self)
                                     return;
                                 if (!destination || self->isExporting) {
                                     Q_EMIT self->changed();
                                     return;
                                 }
                                 self->isExporting = true;
                                 Q_EMIT self->changed();
                                 CloudExportSheetModel::run(self, *destination);
                             });
}

QCoro::Task<void> CloudExportSheetModel::run(std::shared_ptr<CloudExportSheetModel> self, QUrl destination) {
    auto writing = self->m_deps.write(self->payload, destination, self->passphrase);
    const auto written = co_await writing;
    self->isExporting = false;
    if (!written) {
        self->errorMessage = written.error().localizedDescription();
        Q_EMIT self->changed();
        co_return;
    }
    Q_EMIT self->changed();
    if (self->onExported)
        self->onExported(destination);
}
