#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// One screen of a campaign as the campaign file describes it. "title", "description",
// "actionTitle" and "nextActionTitle" are text keys.
struct FeatureIntroScreenConfig {
    QString id;
    QString title;
    QString description;
    std::optional<QString> systemImage;
    std::optional<QString> customImageName;
    std::optional<QStringList> shortcutKeys;
    std::optional<QString> actionTitle;
    std::optional<QString> actionId;
    std::optional<QString> nextActionTitle;

    bool operator==(const FeatureIntroScreenConfig&) const = default;
    QJsonObject toJson() const;
};

// One what's-new campaign: shown once, while enabled.
struct FeatureIntroCampaign {
    QString id;
    bool isEnabled = false;
    std::optional<QString> menuTitle;
    QList<FeatureIntroScreenConfig> screens;

    bool operator==(const FeatureIntroCampaign&) const = default;
    QJsonObject toJson() const;
};

// The campaign file: every campaign in priority order.
struct FeatureIntroRootConfig {
    QList<FeatureIntroCampaign> campaigns;

    QJsonObject toJson() const;
    // Strict: malformed JSON, a required key missing or null, or a value of the wrong type
    // anywhere rejects the whole document, with a description of the first fault. Unknown keys
    // are ignored; an optional key given as null counts as absent.
    static std::expected<FeatureIntroRootConfig, QString> decode(const QByteArray& json);
};
