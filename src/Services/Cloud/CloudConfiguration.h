#pragma once

#include "CloudExpireTime.h"
#include "CloudProviderType.h"

#include <QJsonObject>
#include <expected>

// The non-secret settings of the user-configured backend.
struct CloudConfiguration {
    CloudProviderType providerType = CloudProviderType::awsS3;
    QString bucket;
    QString region;
    std::optional<QString> endpoint;
    std::optional<QString> customDomain;
    CloudExpireTime expireTime = CloudExpireTime::day7;

    bool operator==(const CloudConfiguration&) const = default;

    bool isValid() const;

    QJsonObject toJson() const;
    // Fails with a short reason when a required key is missing or a value is outside its table.
    static std::expected<CloudConfiguration, QString> fromJson(const QJsonObject& json);
};
