/*
 * Settles which hosted cloud address requests go to, which expiries may be sent, and how failures
 * become a CloudError. The address and the expiry are read from the settings on each call and fall
 * back to a default when the stored value cannot be used. Transport calls go through one of the
 * two perform overloads, which sort connection failures; the caller then looks at the HTTP status
 * itself and hands a bad one to error() together with the body.
 */
#include "ZelkCloudAPI.h"

#include "AWSV4Signer.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Networking/RedirectPolicy.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ZelkCloudAPI {

const QUrl& defaultBaseURL() {
    static const QUrl url(QStringLiteral("https://cloud.zurivedizoduvu.app/"));
    return url;
}

bool isDefault(const QUrl& baseURL) {
    return baseURL.adjusted(QUrl::StripTrailingSlash) == defaultBaseURL().adjusted(QUrl::StripTrailingSlash);
}

std::optional<QUrl> usableBaseURL(const QString& text) {
    // Strict parsing refuses malformed text instead of repairing it. A query or fragment would be
    // lost anyway as soon as an endpoint path is resolved against the address.
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    // The device token travels with every request: plain http only to this machine.
    if (!RedirectPolicy::isSecureTransport(url))
        return std::nullopt;
    // resolved() replaces whatever follows the last slash. With base path "/api", "v1/usage" would
    // become "/v1/usage"; with "/api/" it becomes "/api/v1/usage".
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

QUrl baseURL(const UserDefaults& defaults, std::optional<QString>* unusable) {
    const auto stored = defaults.optionalString(baseURLDefaultsKey);
    // A blank setting counts as unset: the default is used without a warning and `unusable` stays
    // untouched.
    if (!stored || stored->trimmed().isEmpty())
        return defaultBaseURL();
    if (auto url = usableBaseURL(*stored))
        return *url;
    logWarning(DiagnosticLogCategory::cloud,
               QStringLiteral("Hosted cloud address unusable; using the default"),
               LogContext{{QStringLiteral("key"), baseURLDefaultsKey}});
    // Shown to the user: no credentials, query or fragment of what was written.
    if (unusable)
        *unusable = QUrl(stored->trimmed())
                        .toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return defaultBaseURL();
}

QUrl baseURL() {
    return baseURL(UserDefaults::standard());
}

QUrl endpoint(const QString& path) {
    return baseURL().resolved(QUrl(path));
}

const std::array<CloudExpireTime, 5>& expireTimeOptions() {
    static const std::array<CloudExpireTime, 5> options{CloudExpireTime::day1, CloudExpireTime::day3,
                                                        CloudExpireTime::day7, CloudExpireTime::day14,
                                                        CloudExpireTime::day30};
    return options;
}

bool isAcceptedExpireTime(CloudExpireTime time) {
    const auto& options = expireTimeOptions();
    return std::find(options.begin(), options.end(), time) != options.end();
}

int expireDays(CloudExpireTime time) {
    // An expiry outside the accepted list is sent as 7 days rather than refused.
    const CloudExpireTime chosen = isAcceptedExpireTime(time) ? time : CloudExpireTime::day7;
    return CloudExpire::days(chosen).value_or(7);
}

CloudExpireTime storedExpireTime(const UserDefaults& defaults) {
    // A missing value, an unknown raw value and a known expiry that is not in the accepted list
    // all end at the 7 days below.
    if (auto stored = defaults.optionalString(expireTimeDefaultsKey))
        if (auto time = fromRaw<CloudExpireTime>(*stored); time && isAcceptedExpireTime(*time))
            return *time;
    return CloudExpireTime::day7;
}

QString percentEncodedQueryValue(const QString& value) {
    return AWSV4Signer::uriEncode(value);
}

CloudError error(int statusCode, const QByteArray& data) {
    std::optional<QString> code;
    std::optional<QString> message;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    if (doc.isObject()) {
        const QJsonValue body = doc.object().value(QStringLiteral("error"));
        if (body.isObject()) {
            const QJsonValue c = body.toObject().value(QStringLiteral("code"));
            const QJsonValue m = body.toObject().value(QStringLiteral("message"));
            // Code and message count only as a pair: if either is missing or not a string, both
            // are ignored and the HTTP status alone decides.
            if (c.isString() && m.isString()) {
                code = c.toString();
                message = m.toString();
            }
        }
    }
    if (statusCode == 413 || code == QLatin1String("payload_too_large"))
        return CloudError::fileTooLarge();
    if (statusCode == 415 || code == QLatin1String("unsupported_media_type"))
        return CloudError::unsupportedFileType();
    // Comes before the 429 check, so a 429 answer whose code is "quota_exceeded" is reported as an
    // exhausted quota and not as a rate limit.
    if (code == QLatin1String("quota_exceeded"))
        return CloudError::quotaExceeded();
    if (statusCode == 429 || code == QLatin1String("rate_limited"))
        return CloudError::rateLimited();
    return CloudError::uploadFailed(statusCode,
                                    message ? *message : URLResponse::localizedString(statusCode));
}

namespace {

CloudError transportFailure(const URLError& error) {
    switch (error.code) {
    case URLError::Code::cannotFindHost:
    case URLError::Code::cannotConnectToHost:
    case URLError::Code::timedOut:
        return CloudError::hostedCloudUnreachable(error);
    default:
        return CloudError::networkError(error);
    }
}

} // namespace

QCoro::Task<CloudResult<HTTPExchange>> perform(QCoro::Task<URLSessionResult> operation) {
    URLSessionResult result = co_await std::move(operation);
    if (!result)
        co_return std::unexpected(transportFailure(result.error()));
    // Callers dereference the optional statusCode right after a successful perform without testing
    // it, so answers that are not HTTP must be stopped here.
    if (!result->second.isHTTP())
        co_return std::unexpected(CloudError::invalidResponse());
    co_return std::move(*result);
}

// Takes steps that have already turned their transport error into a CloudError. Such an error is
// unpacked and sorted again, so both overloads report an unreachable host alike.
QCoro::Task<CloudResult<HTTPExchange>> perform(QCoro::Task<CloudResult<HTTPExchange>> operation) {
    CloudResult<HTTPExchange> result = co_await std::move(operation);
    if (!result) {
        // A transport failure handed on unwrapped is still a network error.
        if (result.error().kind() == CloudError::Kind::platform && result.error().urlError())
            co_return std::unexpected(transportFailure(*result.error().urlError()));
        co_return std::unexpected(result.error());
    }
    if (!result->second.isHTTP())
        co_return std::unexpected(CloudError::invalidResponse());
    co_return std::move(*result);
}

} // namespace ZelkCloudAPI
