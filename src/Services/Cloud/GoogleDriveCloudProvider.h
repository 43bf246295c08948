#pragma once

#include "CloudProvider.h"
#include "Services/Networking/URLSessionProtocol.h"

class GoogleDriveOAuthService;
class UserDefaults;

// The hosts of the Drive API and of its web viewer.
struct GoogleDriveEndpoints {
    QUrl api{QStringLiteral("https://www.googleapis.com")};
    QUrl web{QStringLiteral("https://drive.google.com")};
};

// A folder in the user's Google Drive: each upload becomes a file that anyone with the link may
// view, and its Drive viewer link is the public URL. Lives for one operation.
class GoogleDriveCloudProvider final : public CloudProvider {
public:
    using Endpoints = GoogleDriveEndpoints;
    static constexpr qint64 multipartLimit = 5'242'880; // larger files go resumable
    static constexpr qint64 chunkSize = 1'048'576;

    // `saveRefreshToken` hears a refresh token that the token endpoint renewed.
    GoogleDriveCloudProvider(QString clientId, QString clientSecret, QString refreshToken, QString folderName,
                             URLSessionProtocol& session, GoogleDriveOAuthService& oauth,
                             UserDefaults& defaults, std::function<void(const QString&)> saveRefreshToken,
                             Endpoints endpoints = Endpoints());

    CloudProviderType providerType() const override { return CloudProviderType::googleDrive; }
    QCoro::Task<CloudResult<CloudUploadResult>>
    upload(QUrl fileURL, QString contentType, CloudExpireTime expireTime, std::optional<QString> existingKey,
           CloudProgressHandler progress, std::stop_token stop = {}) override;
    QCoro::Task<CloudResult<void>> deleteObject(QString key) override;
    QCoro::Task<CloudResult<void>> setExpiration(int days) override;
    QCoro::Task<CloudResult<void>> removeExpiration() override;
    QCoro::Task<CloudResult<void>> validate() override;

    const QString& folderName() const { return m_folderName; }
    QUrl generatePublicURL(const QString& fileId) const;
    static QString folderDefaultsKey(const QString& folderName);
    static QString folderQuery(const QString& folderName);
    // The folder a search answered: its identifier, nothing when there is none, or invalidResponse.
    static CloudResult<std::optional<QString>> folderFromSearch(const QByteArray& body);
    // The identifier of a folder or file Drive created, when it is one that is safe in an address.
    static std::optional<QString> createdID(const QByteArray& body);
    static QByteArray createMultipartBody(const QByteArray& boundary, const QByteArray& metadata,
                                          const QByteArray& fileData, const QString& contentType);

private:
    QCoro::Task<CloudResult<QString>> ensureValidAccessToken();
    QCoro::Task<CloudResult<QString>> ensureFolder(QString accessToken);
    QCoro::Task<CloudResult<QString>> performMultipartUpload(QString path, QString fileName,
                                                             QString contentType, QString folderId,
                                                             QString accessToken,
                                                             std::optional<QString> existingKey,
                                                             CloudProgressHandler progress);
    QCoro::Task<CloudResult<QString>>
    performResumableUpload(QString path, QString fileName, qint64 fileSize, QString contentType,
                           QString folderId, QString accessToken, std::optional<QString> existingKey,
                           CloudProgressHandler progress, std::stop_token stop);
    QCoro::Task<CloudResult<void>> setFilePublicPermission(QString fileId, QString accessToken);
    // An address on the API host; no value when an identifier would not form a valid one.
    std::optional<QUrl> apiURL(const QString& path, const QString& query = {}) const;
    URLRequest request(const QByteArray& method, const QUrl& url, const QString& accessToken) const;
    QByteArray metadata(const QString& fileName, const QString& folderId, bool replacing) const;

    QString m_clientId;
    QString m_clientSecret;
    QString m_refreshToken;
    QString m_folderName;
    std::optional<QString> m_cachedAccessToken;
    std::optional<QDateTime> m_tokenExpiresAt;
    URLSessionProtocol& m_session;
    GoogleDriveOAuthService& m_oauth;
    UserDefaults& m_defaults;
    std::function<void(const QString&)> m_saveRefreshToken;
    Endpoints m_endpoints;
};
