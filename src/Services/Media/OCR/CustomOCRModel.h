#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>
#include <expected>
#include <optional>

// One user-defined remote recognition model. Its API key lives in the keychain, never here.
struct CustomOCRModel {
    QUuid id;
    QString name;
    QString baseURL;
    QString modelIdentifier;
    std::optional<QString> prompt; // blank counts as none
    bool hasAPIKey = false;        // for display only
    QDateTime createdAt;
    QDateTime updatedAt;

    // Dates as seconds since 2001-01-01 00:00:00 UTC; "prompt" left out when there is none.
    QJsonObject toJson() const;
    // Fails when "id", "name", "baseURL" or "modelIdentifier" is missing or of the wrong type;
    // missing dates read as `now`.
    static std::expected<CustomOCRModel, QString> fromJson(const QJsonValue& value, const QDateTime& now);

    bool operator==(const CustomOCRModel&) const = default;
};
