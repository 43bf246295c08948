#include "FeatureIntroCampaign.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

struct DecodeFault {
    QString message;
};

QString requiredString(const QJsonObject& o, const QString& key, const QString& path) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        throw DecodeFault{QStringLiteral("%1.%2: required key missing").arg(path, key)};
    if (!v.isString())
        throw DecodeFault{QStringLiteral("%1.%2: expected a string").arg(path, key)};
    return v.toString();
}

std::optional<QString> optionalString(const QJsonObject& o, const QString& key, const QString& path) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw DecodeFault{QStringLiteral("%1.%2: expected a string").arg(path, key)};
    return v.toString();
}

QJsonArray requiredArray(const QJsonObject& o, const QString& key, const QString& path) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        throw DecodeFault{QStringLiteral("%1.%2: required key missing").arg(path, key)};
    if (!v.isArray())
        throw DecodeFault{QStringLiteral("%1.%2: expected an array").arg(path, key)};
    return v.toArray();
}

QJsonObject objectAt(const QJsonValue& v, const QString& path) {
    if (!v.isObject())
        throw DecodeFault{QStringLiteral("%1: expected an object").arg(path)};
    return v.toObject();
}

FeatureIntroScreenConfig decodeScreen(const QJsonObject& o, const QString& path) {
    FeatureIntroScreenConfig s;
    s.id = requiredString(o, QStringLiteral("id"), path);
    s.title = requiredString(o, QStringLiteral("title"), path);
    s.description = requiredString(o, QStringLiteral("description"), path);
    s.systemImage = optionalString(o, QStringLiteral("systemImage"), path);
    s.customImageName = optionalString(o, QStringLiteral("customImageName"), path);
    const QJsonValue keys = o.value(QStringLiteral("shortcutKeys"));
    if (!keys.isUndefined() && !keys.isNull()) {
        if (!keys.isArray())
            throw DecodeFault{path + QStringLiteral(".shortcutKeys: expected an array")};
        QStringList labels;
        for (const QJsonValue& k : keys.toArray()) {
            if (!k.isString())
                throw DecodeFault{path + QStringLiteral(".shortcutKeys: expected strings")};
            labels << k.toString();
        }
        s.shortcutKeys = labels;
    }
    s.actionTitle = optionalString(o, QStringLiteral("actionTitle"), path);
    s.actionId = optionalString(o, QStringLiteral("actionId"), path);
    s.nextActionTitle = optionalString(o, QStringLiteral("nextActionTitle"), path);
    return s;
}

FeatureIntroCampaign decodeCampaign(const QJsonObject& o, const QString& path) {
    FeatureIntroCampaign c;
    c.id = requiredString(o, QStringLiteral("id"), path);
    const QJsonValue enabled = o.value(QStringLiteral("isEnabled"));
    if (enabled.isUndefined() || enabled.isNull())
        throw DecodeFault{path + QStringLiteral(".isEnabled: required key missing")};
    if (!enabled.isBool())
        throw DecodeFault{path + QStringLiteral(".isEnabled: expected a boolean")};
    c.isEnabled = enabled.toBool();
    c.menuTitle = optionalString(o, QStringLiteral("menuTitle"), path);
    const QJsonArray screens = requiredArray(o, QStringLiteral("screens"), path);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QString at = QStringLiteral("%1.screens[%2]").arg(path).arg(i);
        c.screens << decodeScreen(objectAt(screens.at(i), at), at);
    }
    return c;
}

void insertOptional(QJsonObject& o, const QString& key, const std::optional<QString>& value) {
    if (value)
        o.insert(key, *value);
}

} // namespace

QJsonObject FeatureIntroScreenConfig::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("description"), description}};
    insertOptional(o, QStringLiteral("systemImage"), systemImage);
    insertOptional(o, QStringLiteral("customImageName"), customImageName);
    if (shortcutKeys)
        o.insert(QStringLiteral("shortcutKeys"), QJsonArray::fromStringList(*shortcutKeys));
    insertOptional(o, QStringLiteral("actionTitle"), actionTitle);
    insertOptional(o, QStringLiteral("actionId"), actionId);
    insertOptional(o, QStringLiteral("nextActionTitle"), nextActionTitle);
    return o;
}

QJsonObject FeatureIntroCampaign::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("isEnabled"), isEnabled}};
    insertOptional(o, QStringLiteral("menuTitle"), menuTitle);
    QJsonArray list;
    for (const FeatureIntroScreenConfig& s : screens)
        list.append(s.toJson());
    o.insert(QStringLiteral("screens"), list);
    return o;
}

QJsonObject FeatureIntroRootConfig::toJson() const {
    QJsonArray list;
    for (const FeatureIntroCampaign& c : campaigns)
        list.append(c.toJson());
    return {{QStringLiteral("campaigns"), list}};
}

std::expected<FeatureIntroRootConfig, QString> FeatureIntroRootConfig::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(
            QStringLiteral("malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    try {
        if (!document.isObject())
            throw DecodeFault{QStringLiteral("root: expected an object")};
        const QJsonArray campaigns =
            requiredArray(document.object(), QStringLiteral("campaigns"), QStringLiteral("root"));
        FeatureIntroRootConfig root;
        for (qsizetype i = 0; i < campaigns.size(); ++i) {
            const QString at = QStringLiteral("campaigns[%1]").arg(i);
            root.campaigns << decodeCampaign(objectAt(campaigns.at(i), at), at);
        }
        return root;
    } catch (const DecodeFault& fault) {
        return std::unexpected(fault.message);
    }
}
