#pragma once

#include "CloudConfiguration.h"

#include <QCoroTask>
#include <QUrl>

// A custom storage configuration with its secrets, as the credential archive carries it.
struct CloudCredentialTransferPayload {
    CloudConfiguration configuration;
    QString accessKey;
    QString secretKey;
    std::optional<QString> googleClientId;
    std::optional<QString> googleClientSecret;
    std::optional<QString> googleRefreshToken;

    bool operator==(const CloudCredentialTransferPayload&) const = default;
    QString providerDisplayName() const;

    QJsonObject toJson() const;
    static std::expected<CloudCredentialTransferPayload, QString> fromJson(const QJsonObject& json);
};

struct CloudCredentialTransferError {
    enum class Kind {
        passphraseTooShort,
        unsupportedSchemaVersion,
        randomizationFailed,
        invalidArchive,
        unsupportedArchiveFormat,
        unlockFailed,
        file, // reading or writing the file; the platform's own words
    };
    Kind kind = Kind::invalidArchive;
    qint64 value = 0; // minimum length, schema version or random-source status
    QString fileMessage;

    bool operator==(const CloudCredentialTransferError&) const = default;
    QString localizedDescription() const;
};

template <typename T> using CloudTransferResult = std::expected<T, CloudCredentialTransferError>;

// The passphrase-sealed archive that moves a custom storage's configuration and secrets to
// another computer: a JSON envelope around AES-256-GCM ciphertext, keyed by PBKDF2-HMAC-SHA256.
namespace CloudCredentialTransferService {

inline constexpr int minimumPassphraseLength = 12;
inline constexpr int iterations = 300'000;
// An archive may ask for at most this much key derivation.
inline constexpr qint64 maximumIterations = 10'000'000;
inline const QString archiveExtension = QStringLiteral("zurivedizoduvucloud");

CloudTransferResult<QByteArray> exportArchive(const CloudCredentialTransferPayload& payload,
                                              const QString& passphrase);
CloudTransferResult<void> exportArchive(const CloudCredentialTransferPayload& payload,
                                        const QUrl& destination, const QString& passphrase);
CloudTransferResult<CloudCredentialTransferPayload> importArchive(const QByteArray& archive,
                                                                  const QString& passphrase);
CloudTransferResult<CloudCredentialTransferPayload> importArchive(const QUrl& source,
                                                                  const QString& passphrase);

// The same off the calling thread: the key derivation takes a noticeable moment.
QCoro::Task<CloudTransferResult<void>> exportArchiveInBackground(CloudCredentialTransferPayload payload,
                                                                 QUrl destination, QString passphrase);
QCoro::Task<CloudTransferResult<CloudCredentialTransferPayload>>
importArchiveInBackground(QUrl source, QString passphrase);

QString suggestedArchiveFileName(const CloudCredentialTransferPayload& payload);
QString sanitizedFileNameComponent(const QString& text);

} // namespace CloudCredentialTransferService
