/*
 * Checks a cloud storage configuration and converts it to and from JSON. toJson leaves unset
 * optional fields out, and fromJson reads a missing key as unset, so a configuration survives the
 * round trip. fromJson checks only presence, type and known names; whether the values suffice for
 * a provider is for isValid to say.
 */
#include "CloudConfiguration.h"

#include <QJsonValue>

namespace {

// Space separators and the tab only: a line break counts as content.
bool isBlank(const QString& text) {
    // An empty text passes through the loop and counts as blank.
    for (QChar c : text)
        if (c != QLatin1Char('\t') && c.category() != QChar::Separator_Space)
            return false;
    return true;
}

// Three outcomes: unset for a missing or null key, the text for a string, and an error for another
// type.
std::expected<std::optional<QString>, QString> optionalText(const QJsonObject& json, const QString& key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::optional<QString>{};
    if (!v.isString())
        return std::unexpected(key + QStringLiteral(" is not a string"));
    return std::optional<QString>{v.toString()};
}

} // namespace

bool CloudConfiguration::isValid() const {
    switch (providerType) {
    case CloudProviderType::awsS3:
        return !isBlank(bucket) && !isBlank(region);
    case CloudProviderType::cloudflareR2:
        // The endpoint is needed here instead of the region, and an unset one counts as blank.
        return !isBlank(bucket) && !isBlank(endpoint.value_or(QString()));
    case CloudProviderType::googleDrive:
        return true;
    case CloudProviderType::zelkCloud:
        return false;
    }
    return false;
}

QJsonObject CloudConfiguration::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("providerType"), toRaw(providerType));
    o.insert(QStringLiteral("bucket"), bucket);
    o.insert(QStringLiteral("region"), region);
    // An endpoint set to an empty string is still written, and so stays distinct from an unset
    // one.
    if (endpoint)
        o.insert(QStringLiteral("endpoint"), *endpoint);
    if (customDomain)
        o.insert(QStringLiteral("customDomain"), *customDomain);
    o.insert(QStringLiteral("expireTime"), toRaw(expireTime));
    return o;
}

// Stops at the first problem and returns a message naming the field but not its value.
std::expected<CloudConfiguration, QString> CloudConfiguration::fromJson(const QJsonObject& json) {
    auto requiredText = [&](const QString& key) -> std::expected<QString, QString> {
        const QJsonValue v = json.value(key);
        if (!v.isString())
            return std::unexpected(key + QStringLiteral(" is missing or not a string"));
        return v.toString();
    };
    auto type = requiredText(QStringLiteral("providerType"));
    if (!type)
        return std::unexpected(type.error());
    auto provider = fromRaw<CloudProviderType>(*type);
    if (!provider)
        return std::unexpected(QStringLiteral("unknown providerType"));
    auto bucket = requiredText(QStringLiteral("bucket"));
    if (!bucket)
        return std::unexpected(bucket.error());
    auto region = requiredText(QStringLiteral("region"));
    if (!region)
        return std::unexpected(region.error());
    auto expireText = requiredText(QStringLiteral("expireTime"));
    if (!expireText)
        return std::unexpected(expireText.error());
    auto expire = fromRaw<CloudExpireTime>(*expireText);
    if (!expire)
        return std::unexpected(QStringLiteral("unknown expireTime"));
    auto endpoint = optionalText(json, QStringLiteral("endpoint"));
    if (!endpoint)
        return std::unexpected(endpoint.error());
    auto domain = optionalText(json, QStringLiteral("customDomain"));
    if (!domain)
        return std::unexpected(domain.error());
    // The star on endpoint and domain removes only the error wrapper; what is stored is still
    // optional.
    return CloudConfiguration{*provider, *bucket, *region, *endpoint, *domain, *expire};
}
