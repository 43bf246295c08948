#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <expected>
#include <functional>
#include <optional>

// One screen of a campaign as the campaign file describes it.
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

// One feature-introduction campaign of the campaign file.
struct FeatureIntroCampaign {
    QString id;
    bool isEnabled = false;
    std::optional<QString> menuTitle;
    QList<FeatureIntroScreenConfig> screens;

    bool operator==(const FeatureIntroCampaign&) const = default;
    QJsonObject toJson() const;
};

// The campaign file's top-level object: the campaigns in priority order.
struct FeatureIntroRootConfig {
    QList<FeatureIntroCampaign> campaigns;

    bool operator==(const FeatureIntroRootConfig&) const = default;
    QJsonObject toJson() const;
    // Strict: malformed JSON, a required key missing or null, or a value of the wrong type anywhere
    // rejects the whole document with a description of the first fault. Unknown keys are ignored;
    // a null optional key reads as absent.
    static std::expected<FeatureIntroRootConfig, QString> decode(const QByteArray& json);
};

// The runtime form of one screen: its action identifier resolved into an operation.
struct FeatureIntroScreen {
    QString id;
    QString title;
    QString description;
    std::optional<QString> systemImage;
    std::optional<QString> customImageName;
    std::optional<QStringList> shortcutKeys;
    std::optional<QString> actionTitle;
    std::function<void()> action;
    std::optional<QString> nextActionTitle;
};
