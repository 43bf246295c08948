#pragma once

#include "CloudError.h"
#include "CloudExpireTime.h"
#include "Services/Networking/URLSessionProtocol.h"

#include <QCoroTask>

class UserDefaults;

// What every exchange with the hosted cloud's JSON API shares.
namespace ZelkCloudAPI {

// The API's base URL (no path); endpoints append "v1/devices", "v1/uploads", "v1/usage". It is the
// setting under baseURLDefaultsKey when that holds a usable address (https, or http to this
// machine), else defaultBaseURL.
inline const QString baseURLDefaultsKey = QStringLiteral("cloud.zelkCloud.baseURL");
const QUrl& defaultBaseURL();
bool isDefault(const QUrl& baseURL); // a trailing slash aside
// `unusable`, when given, receives the address the setting holds when it is set but cannot be used
// (plain http to another machine, "file:"): uploads then fail saying so instead of going elsewhere.
QUrl baseURL(const UserDefaults& defaults, std::optional<QString>* unusable = nullptr);
QUrl baseURL(); // from the standard defaults
std::optional<QUrl> usableBaseURL(const QString& text);
QUrl endpoint(const QString& path);

// The expiries the hosted cloud accepts, in picker order.
const std::array<CloudExpireTime, 5>& expireTimeOptions();
bool isAcceptedExpireTime(CloudExpireTime time);

int expireDays(CloudExpireTime time);
// The expiry of hosted-cloud uploads as stored under "cloud.zelkCloud.expireTime"; 7 days otherwise.
CloudExpireTime storedExpireTime(const UserDefaults& defaults);
inline const QString expireTimeDefaultsKey = QStringLiteral("cloud.zelkCloud.expireTime");

// Every character outside the RFC 3986 unreserved set as %XX of its UTF-8 bytes.
QString percentEncodedQueryValue(const QString& value);

// The CloudError for an answer that is not a success.
CloudError error(int statusCode, const QByteArray& data);

using HTTPExchange = std::pair<QByteArray, URLResponse>;
// Runs one transport call: a service that cannot be reached (no such host, refused, timed out)
// becomes hostedCloudUnreachable, another transport failure networkError, an answer that is not
// HTTP invalidResponse; the status is left to the caller.
QCoro::Task<CloudResult<HTTPExchange>> perform(QCoro::Task<URLSessionResult> operation);
// The same for an operation that already fails with CloudError, passed on unchanged.
QCoro::Task<CloudResult<HTTPExchange>> perform(QCoro::Task<CloudResult<HTTPExchange>> operation);

} // namespace ZelkCloudAPI
