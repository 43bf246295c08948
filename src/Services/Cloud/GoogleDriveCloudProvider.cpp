/*
 * Uploads files to Google Drive and returns a link that anyone can open. An upload is a fixed
 * chain of access token, target folder, transfer and public permission; each step needs the result
 * of an earlier one, and an error ends the chain. The token is cached in the object and the folder
 * identifier in the defaults, so later calls can skip the refresh and the search. Identifiers from
 * settings, callers and answers are checked before they become part of a request path. Deletion
 * and validation share the token step, while the expiration calls only log and report success.
 */
#include "GoogleDriveCloudProvider.h"

#include "CloudLog.h"
#include "GoogleDriveOAuthService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Networking/RedirectPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

namespace {

const CloudLog& driveLog() {
    static const CloudLog instance(QStringLiteral("GoogleDriveCloudProvider"));
    return instance;
}

// Both the search and the creation use this type; if they differed, a created folder would not be
// found again and another would be made.
const QString folderMimeType = QStringLiteral("application/vnd.google-apps.folder");

// Drive identifiers are letters, digits, "-" and "_"; anything else would change the address.
bool isSafeIdentifier(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    // The pattern lets dots through, but "." and ".." alone are path steps that would lead the
    // request to another resource. An empty text fails because at least one character is required.
    return pattern.match(id).hasMatch() && id != QLatin1String(".") && id != QLatin1String("..");
}

// Serves error texts and log lines, so an undecodable body becomes an empty string instead of a
// further failure.
QString utf8Body(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    return decoder.hasError() ? QString() : text;
}

// Needs no check beforehand: a body that is not a JSON object yields an empty object, whose id is
// undefined and gives nullopt.
std::optional<QString> idOf(const QByteArray& body) {
    const QJsonValue id = QJsonDocument::fromJson(body).object().value(QStringLiteral("id"));
    if (!id.isString())
        return std::nullopt;
    return id.toString();
}

// Reads the file's current error state, so call it right after the operation that failed.
CloudError fileError(const QFile& file) {
    return CloudError::platform(
        PlatformError{QStringLiteral("QFileDevice"), qint64(file.error()), file.errorString()});
}

using Exchange = std::pair<QByteArray, URLResponse>;

// Separates a failed transfer from an answer that is not HTTP. Callers dereference statusCode
// without a test once this has succeeded, so the isHTTP check must stay ahead of them.
CloudResult<Exchange> httpAnswer(URLSessionResult result) {
    if (!result)
        return std::unexpected(CloudError::transport(result.error()));
    if (!result->second.isHTTP())
        return std::unexpected(CloudError::invalidResponse());
    return std::move(*result);
}

} // namespace

GoogleDriveCloudProvider::GoogleDriveCloudProvider(QString clientId, QString clientSecret,
                                                   QString refreshToken, QString folderName,
                                                   URLSessionProtocol& session,
                                                   GoogleDriveOAuthService& oauth, UserDefaults& defaults,
                                                   std::function<void(const QString&)> saveRefreshToken,
                                                   Endpoints endpoints)
    : m_clientId(std::move(clientId)), m_clientSecret(std::move(clientSecret)),
      m_refreshToken(std::move(refreshToken)),
      m_folderName(folderName.isEmpty() ? QStringLiteral("Zelk Rovozizoro") : std::move(folderName)),
      m_session(session), m_oauth(oauth), m_defaults(defaults),
      m_saveRefreshToken(std::move(saveRefreshToken)), m_endpoints(std::move(endpoints)) {}

// Gives each folder name its own key, so changing the name does not pick up the identifier of
// another folder. Letters, digits and marks of any script stay, and every other character becomes
// the percent codes of its UTF-8 bytes: "My Files" ends in "My%20Files". A percent sign is itself
// encoded, as "%25", so two names cannot meet in one key. Walking code points keeps surrogate
// pairs whole.
QString GoogleDriveCloudProvider::folderDefaultsKey(const QString& folderName) {
    QString suffix;
    for (const char32_t c : folderName.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            suffix.append(QString::fromUcs4(&c, 1));
            continue;
        }
        // The cast to quint8 matters where char is signed: a byte above 127 would otherwise be
        // formatted as a negative number.
        for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
            suffix.append(QStringLiteral("%%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper());
    }
    return QStringLiteral("cloud.google.folderId.") + suffix;
}

QString GoogleDriveCloudProvider::folderQuery(const QString& folderName) {
    QString escaped = folderName;
    // Backslashes are doubled first; in the other order the backslash placed before a quote would
    // be doubled too and the quote would end the name early.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("name = '%1' and mimeType = '%2' and trashed = false").arg(escaped, folderMimeType);
}

// Tells three cases apart: an identifier, an empty list as nullopt, and an unusable answer as an
// error. Only the empty list may lead to creating a folder; treating a broken answer the same way
// could leave a second folder of the same name.
CloudResult<std::optional<QString>> GoogleDriveCloudProvider::folderFromSearch(const QByteArray& body) {
    const QJsonValue files = QJsonDocument::fromJson(body).object().value(QStringLiteral("files"));
    if (!files.isArray())
        return std::unexpected(CloudError::invalidResponse());
    if (files.toArray().isEmpty())
        return std::nullopt;
    const QJsonValue id = files.toArray().first().toObject().value(QStringLiteral("id"));
    if (!id.isString() || !isSafeIdentifier(id.toString()))
        return std::unexpected(CloudError::invalidResponse());
    return id.toString();
}

std::optional<QString> GoogleDriveCloudProvider::createdID(const QByteArray& body) {
    const auto id = idOf(body);
    return id && isSafeIdentifier(*id) ? id : std::nullopt;
}

// Expects an identifier that has already been checked, as upload does before it calls this.
QUrl GoogleDriveCloudProvider::generatePublicURL(const QString& fileId) const {
    QUrl url = m_endpoints.web;
    url.setPath(QStringLiteral("/file/d/") + fileId + QStringLiteral("/view"));
    return url;
}

// The path replaces that of the configured endpoint, and the query must already be
// percent-encoded. Strict mode leaves the address invalid on a malformed part, which comes back as
// nullopt. Callers that dereference the result directly pass fixed paths or checked identifiers.
std::optional<QUrl> GoogleDriveCloudProvider::apiURL(const QString& path, const QString& query) const {
    QUrl url = m_endpoints.api;
    url.setPath(path, QUrl::StrictMode);
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

URLRequest GoogleDriveCloudProvider::request(const QByteArray& method, const QUrl& url,
                                             const QString& accessToken) const {
    URLRequest r(url);
    r.httpMethod = method;
    r.setValue("Bearer " + accessToken.toUtf8(), "Authorization");
    return r;
}

QByteArray GoogleDriveCloudProvider::metadata(const QString& fileName, const QString& folderId,
                                              bool replacing) const {
    QJsonObject json{{QStringLiteral("name"), fileName}};
    // Drive does not accept parents in the body of an update, so a replaced file stays in the
    // folder it is in.
    if (!replacing)
        json.insert(QStringLiteral("parents"), QJsonArray{folderId});
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Hands out the cached token while it lasts and otherwise trades the refresh token for a new one.
// Every network operation of this class starts here.
QCoro::Task<CloudResult<QString>> GoogleDriveCloudProvider::ensureValidAccessToken() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The margin of a minute keeps a token from running out between this check and its use: with
    // 61 seconds left it is reused, with exactly 60 it is renewed.
    if (m_cachedAccessToken && m_tokenExpiresAt && now.msecsTo(*m_tokenExpiresAt) > 60'000) {
        // A copy: QCoro moves from whatever lvalue it is given to return.
        QString cached = *m_cachedAccessToken;
        co_return cached;
    }
    driveLog().info(QStringLiteral("Refreshing Google Drive access token"));
    // Without a refresh token the request could not succeed, so this fails before going to the
    // network.
    if (m_refreshToken.isEmpty())
        co_return std::unexpected(CloudError::invalidCredentials());
    auto refreshing = m_oauth.refreshAccessToken(m_refreshToken, m_clientId, m_clientSecret);
    auto tokens = co_await refreshing;
    if (!tokens) {
        driveLog().error(
            QStringLiteral("Failed to refresh access token: %1").arg(tokens.error().localizedDescription()));
        // The reason (a refused grant, a redirect and its host, no network) is what the user can act on.
        co_return std::unexpected(tokens.error());
    }
    // The server may issue a new refresh token with the answer; only a different one is handed to
    // the callback, which may be unset.
    if (tokens->refreshToken != m_refreshToken && m_saveRefreshToken)
        m_saveRefreshToken(tokens->refreshToken);
    m_cachedAccessToken = tokens->accessToken;
    // expiresIn is in seconds. A value of 3600 sets the expiry one hour after the answer arrived,
    // so with the margin above the token is reused for about 59 minutes.
    m_tokenExpiresAt = QDateTime::currentDateTimeUtc().addMSecs(tokens->expiresIn * 1000);
    co_return tokens->accessToken;
}

// Tries the remembered identifier, then a search by name, and creates the folder only when the
// search succeeded and found none. Whatever the last two steps find is remembered for the next
// upload.
QCoro::Task<CloudResult<QString>> GoogleDriveCloudProvider::ensureFolder(QString accessToken) {
    const QString key = folderDefaultsKey(m_folderName);
    if (auto stored = m_defaults.optionalString(key); stored && isSafeIdentifier(*stored)) {
        if (auto url = apiURL(QStringLiteral("/drive/v3/files/") + *stored)) {
            auto checking = m_session.data(request("GET", *url, accessToken));
            URLSessionResult check = co_await checking;
            // A transport failure says nothing about the folder, so it is returned at once. An
            // answer other than 200 means the remembered folder cannot be used, and the search
            // below takes over.
            if (!check)
                co_return std::unexpected(CloudError::transport(check.error()));
            if (check->second.statusCode == 200)
                co_return *stored;
        }
    }
    // The name is encoded because a "&" or "#" in it would otherwise cut the query short. One
    // result with only its id is enough, since folderFromSearch reads just the first entry.
    const QString query = QStringLiteral("q=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(folderQuery(m_folderName))) +
                          QStringLiteral("&fields=files(id)&pageSize=1");
    const auto searchURL = apiURL(QStringLiteral("/drive/v3/files"), query);
    if (!searchURL)
        co_return std::unexpected(CloudError::invalidResponse());
    auto searching = m_session.data(request("GET", *searchURL, accessToken));
    auto search = httpAnswer(co_await searching);
    if (!search)
        co_return std::unexpected(search.error());
    if (search->second.statusCode != 200)
        co_return std::unexpected(CloudError::invalidResponse());
    const auto found = folderFromSearch(search->first);
    if (!found)
        co_return std::unexpected(found.error());
    if (*found) {
        m_defaults.set(key, **found);
        co_return **found;
    }
    driveLog().info(QStringLiteral("Creating folder '%1' in Google Drive").arg(m_folderName));
    URLRequest create = request("POST", *apiURL(QStringLiteral("/drive/v3/files")), accessToken);
    create.setValue("application/json", "Content-Type");
    // No parent is named, so Drive places the folder at the top level of the user's own drive.
    create.httpBody = QJsonDocument(QJsonObject{{QStringLiteral("name"), m_folderName},
                                                {QStringLiteral("mimeType"), folderMimeType}})
                          .toJson(QJsonDocument::Compact);
    auto creating = m_session.data(create);
    auto created = httpAnswer(co_await creating);
    if (!created)
        co_return std::unexpected(created.error());
    const int status = *created->second.statusCode;
    const auto id = createdID(created->first);
    // Both conditions are needed: a success status without a usable id would leave nothing to
    // upload into.
    if ((status != 200 && status != 201) || !id)
        co_return std::unexpected(CloudError::invalidResponse());
    m_defaults.set(key, *id);
    co_return *id;
}

// Joins the two parts of a multipart/related upload. Drive expects the JSON metadata first and the
// content second, and the final boundary with two extra hyphens closes the body. The boundary must
// equal the one in the Content-Type header. The 256 reserved bytes are only an estimate for
// boundaries and headers; the array grows if they do not suffice.
QByteArray GoogleDriveCloudProvider::createMultipartBody(const QByteArray& boundary, const QByteArray& meta,
                                                         const QByteArray& fileData,
                                                         const QString& contentType) {
    QByteArray body;
    body.reserve(fileData.size() + meta.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "Content-Type: application/json; charset=UTF-8\r\n\r\n";
    body += meta + "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Type: " + contentType.toUtf8() + "\r\n\r\n";
    body += fileData + "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}

// Sends name and content in a single request, with the whole file held in memory twice, once as
// read and once inside the body. That is why upload uses it only up to multipartLimit.
QCoro::Task<CloudResult<QString>> GoogleDriveCloudProvider::performMultipartUpload(
    QString path, QString fileName, QString contentType, QString folderId, QString accessToken,
    std::optional<QString> existingKey, CloudProgressHandler progress) {
    // A random identifier makes it practically impossible for the boundary to occur within the
    // file's own bytes.
    const QByteArray boundary =
        "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::unexpected(fileError(file));
    const QByteArray data = file.readAll();
    // readAll returns what it managed to read even after an error, so without this check a
    // truncated file could be uploaded as complete.
    if (file.error() != QFileDevice::NoError)
        co_return std::unexpected(fileError(file));
    // With an existing key the file is updated in place by PATCH and keeps its identifier, so
    // links already given out go on working; without one a new file is created by POST.
    const auto url = existingKey ? apiURL(QStringLiteral("/upload/drive/v3/files/") + *existingKey,
                                          QStringLiteral("uploadType=multipart"))
                                 : apiURL(QStringLiteral("/upload/drive/v3/files"),
                                          QStringLiteral("uploadType=multipart"));
    if (!url)
        co_return std::unexpected(CloudError::invalidResponse());
    URLRequest r = request(existingKey ? "PATCH" : "POST", *url, accessToken);
    r.setValue("multipart/related; boundary=" + boundary, "Content-Type");
    r.httpBody = createMultipartBody(boundary, metadata(fileName, folderId, existingKey.has_value()), data,
                                     contentType);
    // A single request offers no steps in between, so progress shows a small start value here and
    // 1.0 once an identifier has come back.
    if (progress)
        progress(0.1);
    auto sending = m_session.data(r);
    auto answer = httpAnswer(co_await sending);
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = *answer->second.statusCode;
    if (status != 200 && status != 201)
        co_return std::unexpected(CloudError::uploadFailed(
            status, QStringLiteral("Multipart upload failed: ") + utf8Body(answer->first)));
    const auto id = createdID(answer->first);
    if (!id)
        co_return std::unexpected(CloudError::invalidResponse());
    if (progress)
        progress(1.0);
    co_return *id;
}

// Works in two stages: a first request announces name, type and total size and receives a session
// address, then the content follows in chunks by PUT. Only one chunk is in memory at a time. Any
// failure ends the upload; no chunk is tried again.
QCoro::Task<CloudResult<QString>>
GoogleDriveCloudProvider::performResumableUpload(QString path, QString fileName, qint64 fileSize,
                                                 QString contentType, QString folderId, QString accessToken,
                                                 std::optional<QString> existingKey,
                                                 CloudProgressHandler progress, std::stop_token stop) {
    const auto url = existingKey ? apiURL(QStringLiteral("/upload/drive/v3/files/") + *existingKey,
                                          QStringLiteral("uploadType=resumable"))
                                 : apiURL(QStringLiteral("/upload/drive/v3/files"),
                                          QStringLiteral("uploadType=resumable"));
    if (!url)
        co_return std::unexpected(CloudError::invalidResponse());
    URLRequest start = request(existingKey ? "PATCH" : "POST", *url, accessToken);
    start.setValue("application/json; charset=UTF-8", "Content-Type");
    start.setValue(contentType.toUtf8(), "X-Upload-Content-Type");
    // The size declared here must match the total in each Content-Range below, so both come from
    // the same fileSize.
    start.setValue(QByteArray::number(fileSize), "X-Upload-Content-Length");
    start.httpBody = metadata(fileName, folderId, existingKey.has_value());
    auto starting = m_session.data(start);
    auto started = httpAnswer(co_await starting);
    if (!started)
        co_return std::unexpected(started.error());
    const int startStatus = *started->second.statusCode;
    const auto location = started->second.value("Location");
    // A missing Location header gives an empty address, whose empty host is refused just below
    // together with a malformed or relative one.
    const QUrl uploadURL = location ? QUrl(QString::fromUtf8(location->trimmed()), QUrl::StrictMode) : QUrl();
    if ((startStatus != 200 && startStatus != 201) || !uploadURL.isValid() || uploadURL.host().isEmpty())
        co_return std::unexpected(CloudError::invalidResponse());
    // The session address gets the token and every byte: only on the API's own origin.
    if (auto refused = RedirectPolicy::namedAddressRefusal(*url, uploadURL)) {
        driveLog().error(QStringLiteral("Resumable upload session address refused: %1").arg(refused->detail));
        co_return std::unexpected(CloudError::transport(*refused));
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::unexpected(fileError(file));
    qint64 offset = 0;
    while (offset < fileSize) {
        // A stop request is noticed between chunks; a chunk already on its way is finished first.
        if (stop.stop_requested())
            co_return std::unexpected(CloudError::networkError(URLError{URLError::Code::cancelled, {}}));
        if (!file.seek(offset))
            co_return std::unexpected(fileError(file));
        // Drive takes chunks other than the last only in multiples of 256 KiB, so chunkSize has to
        // stay such a multiple.
        const qint64 length = std::min(fileSize - offset, chunkSize);
        const QByteArray chunk = file.read(length);
        if (file.error() != QFileDevice::NoError)
            co_return std::unexpected(fileError(file));
        // Nothing left to read before fileSize is reached means the file shrank during the upload.
        // Without this exit the offset would stop growing and the loop would not end.
        if (chunk.isEmpty())
            co_return std::unexpected(CloudError::fileNotFound(QUrl::fromLocalFile(path)));
        URLRequest put = request("PUT", uploadURL, accessToken);
        // A chunk is never re-sent elsewhere.
        put.followsRedirects = false;
        // The range is what was read, so a file that shrank never claims bytes it did not send.
        const qint64 sent = chunk.size();
        put.setValue(QByteArray::number(sent), "Content-Length");
        // Both ends of the range are inclusive, hence the minus one. With a file of 25 bytes and
        // chunks of 10, the headers read "bytes 0-9/25", "bytes 10-19/25" and "bytes 20-24/25".
        put.setValue("bytes " + QByteArray::number(offset) + '-' + QByteArray::number(offset + sent - 1) +
                         '/' + QByteArray::number(fileSize),
                     "Content-Range");
        put.httpBody = chunk;
        auto sending = m_session.data(put);
        // Advanced before the answer is read, so the tests below ask whether anything remains
        // after this chunk. Each error returns, so the new value is not used after a failed send.
        offset += sent;
        auto answer = httpAnswer(co_await sending);
        if (!answer)
            co_return std::unexpected(answer.error());
        // Chunks still to send would follow an answer that names another session: it ends the upload.
        if (const auto moved = answer->second.value("Location");
            offset < fileSize && moved && !moved->trimmed().isEmpty()) {
            // Location may be relative, so it is resolved first; an answer that repeats the
            // session address is allowed.
            const QUrl named = uploadURL.resolved(QUrl::fromEncoded(moved->trimmed()));
            if (named != uploadURL) {
                driveLog().error(QStringLiteral("Resumable upload session address changed mid-upload"));
                // The policy supplies the reason when it refuses the new address. An address it
                // would accept is still not the session that was opened, so the fallback reports
                // it as moved.
                co_return std::unexpected(CloudError::transport(
                    RedirectPolicy::namedAddressRefusal(uploadURL, named)
                        .value_or(URLError{URLError::Code::redirectRefused, RedirectPolicy::authority(named),
                                           URLError::Refusal::movedSession})));
            }
        }
        if (progress)
            progress(double(offset) / double(fileSize));
        const int status = *answer->second.statusCode;
        // Only the answer to the last chunk carries the finished file, so the identifier is read
        // here and nowhere earlier.
        if (offset >= fileSize) {
            if (status != 200 && status != 201)
                co_return std::unexpected(
                    CloudError::uploadFailed(status, QStringLiteral("Resumable upload final chunk failed: ") +
                                                         utf8Body(answer->first)));
            const auto id = createdID(answer->first);
            if (!id)
                co_return std::unexpected(CloudError::invalidResponse());
            co_return *id;
        }
        // In this protocol 308 means that the chunk arrived and more is expected, not a redirect.
        // Any other status ends the upload, even a success, because bytes are still unsent.
        if (status != 308)
            co_return std::unexpected(CloudError::uploadFailed(
                status, QStringLiteral("Resumable upload chunk failed: ") + utf8Body(answer->first)));
    }
    // The last chunk returns from inside the loop, so this is reached only if the loop never ran,
    // as with a size of zero.
    co_return std::unexpected(CloudError::invalidResponse());
}

// Expects a checked identifier, since it goes straight into the path and the address is
// dereferenced without a test.
QCoro::Task<CloudResult<void>> GoogleDriveCloudProvider::setFilePublicPermission(QString fileId,
                                                                                 QString accessToken) {
    URLRequest r =
        request("POST", *apiURL(QStringLiteral("/drive/v3/files/") + fileId + QStringLiteral("/permissions")),
                accessToken);
    r.setValue("application/json", "Content-Type");
    // Reader for anyone lets whoever has the link view the file without signing in, but not change
    // it.
    r.httpBody = QJsonDocument(QJsonObject{{QStringLiteral("role"), QStringLiteral("reader")},
                                           {QStringLiteral("type"), QStringLiteral("anyone")}})
                     .toJson(QJsonDocument::Compact);
    auto sharing = m_session.data(r);
    auto answer = httpAnswer(co_await sharing);
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = *answer->second.statusCode;
    if (status == 200 || status == 201)
        co_return CloudResult<void>{};
    driveLog().error(QStringLiteral("Failed to set public permissions: %1, %2")
                         .arg(QString::number(status), utf8Body(answer->first)));
    // The answer's text goes to the log only; the caller gets the status and a fixed message.
    co_return std::unexpected(
        CloudError::uploadFailed(status, QStringLiteral("Failed to share file on Google Drive")));
}

// The expire time has no name here because it is not applied. Sharing comes last, since it needs
// the identifier that the transfer returns.
QCoro::Task<CloudResult<CloudUploadResult>>
GoogleDriveCloudProvider::upload(QUrl fileURL, QString contentType, CloudExpireTime,
                                 std::optional<QString> existingKey, CloudProgressHandler progress,
                                 std::stop_token stop) {
    driveLog().info(QStringLiteral("Google Drive upload starting: %1").arg(fileURL.fileName()));
    auto obtaining = ensureValidAccessToken();
    auto token = co_await obtaining;
    if (!token)
        co_return std::unexpected(token.error());
    auto finding = ensureFolder(*token);
    auto folder = co_await finding;
    if (!folder)
        co_return std::unexpected(folder.error());
    const QString path = fileURL.toLocalFile();
    // Opened here to learn the size, which selects the kind of transfer, and to fail before any
    // content is sent. The transfer opens the file again itself.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return std::unexpected(fileError(file));
    const qint64 size = file.size();
    file.close();
    // The transfers put this key into their path without checking it, so the check must come
    // before them.
    if (existingKey && !isSafeIdentifier(*existingKey))
        co_return std::unexpected(CloudError::invalidResponse());
    // A file of exactly multipartLimit bytes still goes in one request; one byte more makes it
    // resumable. Only the resumable transfer takes the stop token, since it alone has points
    // between requests.
    auto transfer = size <= multipartLimit
                        ? performMultipartUpload(path, fileURL.fileName(), contentType, *folder, *token,
                                                 existingKey, progress)
                        : performResumableUpload(path, fileURL.fileName(), size, contentType, *folder, *token,
                                                 existingKey, progress, stop);
    auto fileId = co_await transfer;
    if (!fileId)
        co_return std::unexpected(fileId.error());
    if (!isSafeIdentifier(*fileId))
        co_return std::unexpected(CloudError::invalidResponse());
    auto sharing = setFilePublicPermission(*fileId, *token);
    auto shared = co_await sharing;
    if (!shared)
        co_return std::unexpected(shared.error());
    // The identifier is returned as the key, so the caller can pass it back to replace the file or
    // to delete it.
    co_return CloudUploadResult{generatePublicURL(*fileId), *fileId, size, QDateTime::currentDateTimeUtc()};
}

QCoro::Task<CloudResult<void>> GoogleDriveCloudProvider::deleteObject(QString key) {
    driveLog().info(QStringLiteral("Google Drive deleting file: %1").arg(key));
    auto obtaining = ensureValidAccessToken();
    auto token = co_await obtaining;
    if (!token)
        co_return std::unexpected(token.error());
    // The key comes from the caller and goes into the path, so it is checked before the address is
    // built and dereferenced.
    if (!isSafeIdentifier(key))
        co_return std::unexpected(CloudError::invalidResponse());
    auto deleting =
        m_session.data(request("DELETE", *apiURL(QStringLiteral("/drive/v3/files/") + key), *token));
    auto answer = httpAnswer(co_await deleting);
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = *answer->second.statusCode;
    // A file that is already gone counts as deleted, so repeating a deletion succeeds.
    if (status == 204 || status == 404)
        co_return CloudResult<void>{};
    co_return std::unexpected(
        CloudError::uploadFailed(status, QStringLiteral("Failed to delete file from Google Drive")));
}

QCoro::Task<CloudResult<void>> GoogleDriveCloudProvider::validate() {
    driveLog().info(QStringLiteral("Google Drive validating configuration"));
    auto obtaining = ensureValidAccessToken();
    auto token = co_await obtaining;
    if (!token)
        co_return std::unexpected(token.error());
    // Listing a single file is a cheap request that needs both a working token and access to the
    // API; its content is ignored.
    auto listing = m_session.data(
        request("GET", *apiURL(QStringLiteral("/drive/v3/files"), QStringLiteral("pageSize=1")), *token));
    auto answer = httpAnswer(co_await listing);
    if (!answer)
        co_return std::unexpected(answer.error());
    const int status = *answer->second.statusCode;
    if (status == 200)
        co_return CloudResult<void>{};
    co_return std::unexpected(
        CloudError::uploadFailed(status, QStringLiteral("Validation failed: ") + utf8Body(answer->first)));
}

// Succeeds without doing anything, so a caller that sets an expiry for every provider is not
// stopped here. The file stays until it is deleted.
QCoro::Task<CloudResult<void>> GoogleDriveCloudProvider::setExpiration(int days) {
    driveLog().info(QStringLiteral("Google Drive setExpiration called (%1 days). Custom lifecycle rules are "
                                   "unsupported, skipping.")
                        .arg(days));
    co_return CloudResult<void>{};
}

QCoro::Task<CloudResult<void>> GoogleDriveCloudProvider::removeExpiration() {
    driveLog().info(QStringLiteral(
        "Google Drive removeExpiration called. Custom lifecycle rules are unsupported, skipping."));
    co_return CloudResult<void>{};
}
