/*
 * Converts the feature intro configuration between JSON and its structs. Decoding goes from the
 * root through campaigns to screens, with small helpers that check each value's type and carry a
 * path such as `campaigns[0].screens[2]` for the message. The first fault throws `DecodeFault`,
 * which `FeatureIntroRootConfig::decode` turns into an error result, so one bad entry rejects the
 * whole document. The `toJson` methods write the same keys back and leave out optional values that
 * are not set.
 */
#include "FeatureIntroCampaign.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Thrown by `fail` and caught in `FeatureIntroRootConfig::decode`, so it stays inside this
// translation unit.
struct DecodeFault {
    QString description;
};

QString typeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Never returns, so the helpers can go on after a failed check as if the value were good.
[[noreturn]] void fail(const QString& path, const QString& what) {
    throw DecodeFault{path + QStringLiteral(": ") + what};
}

// Null counts as a fault just like a missing key. `path` names the object that should hold the
// key, giving messages such as `campaigns[0]: the required key "id" is missing`.
QJsonValue required(const QJsonObject& o, const QString& key, const QString& path) {
    QJsonValue v = o.value(key);
    if (v.isUndefined())
        fail(path, QStringLiteral("the required key \"%1\" is missing").arg(key));
    if (v.isNull())
        fail(path, QStringLiteral("the required key \"%1\" is null").arg(key));
    return v;
}

QString string(const QJsonValue& v, const QString& path) {
    if (!v.isString())
        fail(path, QStringLiteral("expected a string, found %1").arg(typeName(v)));
    return v.toString();
}

// A wrong type is reported at the key itself, for example `campaigns[0].id: expected a string,
// found a number`.
QString requiredString(const QJsonObject& o, const QString& key, const QString& path) {
    return string(required(o, key, path), path + u'.' + key);
}

// A missing key and a null both give no value, but any other type than a string is still a fault.
// An empty string counts as a value.
std::optional<QString> optionalString(const QJsonObject& o, const QString& key, const QString& path) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return string(v, path + u'.' + key);
}

QJsonArray array(const QJsonValue& v, const QString& path) {
    if (!v.isArray())
        fail(path, QStringLiteral("expected an array, found %1").arg(typeName(v)));
    return v.toArray();
}

QJsonObject object(const QJsonValue& v, const QString& path) {
    if (!v.isObject())
        fail(path, QStringLiteral("expected an object, found %1").arg(typeName(v)));
    return v.toObject();
}

// Fields are read in a fixed order, and the first bad one ends the decoding, so it is the only one
// reported. Keys that are not read here are ignored.
FeatureIntroScreenConfig decodeScreen(const QJsonObject& o, const QString& path) {
    FeatureIntroScreenConfig s;
    s.id = requiredString(o, QStringLiteral("id"), path);
    s.title = requiredString(o, QStringLiteral("title"), path);
    s.description = requiredString(o, QStringLiteral("description"), path);
    s.systemImage = optionalString(o, QStringLiteral("systemImage"), path);
    s.customImageName = optionalString(o, QStringLiteral("customImageName"), path);
    const QJsonValue keys = o.value(QStringLiteral("shortcutKeys"));
    if (!keys.isUndefined() && !keys.isNull()) {
        const QString keysPath = path + QStringLiteral(".shortcutKeys");
        QStringList labels;
        const QJsonArray list = array(keys, keysPath);
        for (qsizetype i = 0; i < list.size(); ++i)
            labels << string(list.at(i), keysPath + QStringLiteral("[%1]").arg(i));
        // Set even when the array is empty, so an empty list stays distinct from an absent one and
        // `toJson` writes it back as an empty array.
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
    const QJsonValue enabled = required(o, QStringLiteral("isEnabled"), path);
    // Checked explicitly because `toBool` would quietly turn a number or a string into false.
    if (!enabled.isBool())
        fail(path + QStringLiteral(".isEnabled"),
             QStringLiteral("expected a boolean, found %1").arg(typeName(enabled)));
    c.isEnabled = enabled.toBool();
    c.menuTitle = optionalString(o, QStringLiteral("menuTitle"), path);
    const QString screensPath = path + QStringLiteral(".screens");
    // The key must be there, but an empty array passes and gives a campaign without screens.
    const QJsonArray screens = array(required(o, QStringLiteral("screens"), path), screensPath);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QString screenPath = screensPath + QStringLiteral("[%1]").arg(i);
        c.screens << decodeScreen(object(screens.at(i), screenPath), screenPath);
    }
    return c;
}

// Leaves the key out instead of writing null; `optionalString` reads both as no value, so the
// result decodes the same.
void insertOptional(QJsonObject& o, const QString& key, const std::optional<QString>& value) {
    if (value)
        o.insert(key, *value);
}

} // namespace

QJsonObject FeatureIntroScreenConfig::toJson() const {
    QJsonObject o{{"id", id}, {"title", title}, {"description", description}};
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
    QJsonObject o{{"id", id}, {"isEnabled", isEnabled}};
    insertOptional(o, QStringLiteral("menuTitle"), menuTitle);
    QJsonArray list;
    for (const auto& s : screens)
        list.append(s.toJson());
    o.insert(QStringLiteral("screens"), list);
    return o;
}

QJsonObject FeatureIntroRootConfig::toJson() const {
    QJsonArray list;
    for (const auto& c : campaigns)
        list.append(c.toJson());
    return QJsonObject{{"campaigns", list}};
}

// Reports every kind of bad input as an error text: broken JSON with its offset, a root that is
// not an object, or the first fault in the content with its path. A partly filled configuration is
// never returned, as `root` is dropped when a fault is thrown.
std::expected<FeatureIntroRootConfig, QString> FeatureIntroRootConfig::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("the data is not valid JSON (%1 at offset %2)")
                                   .arg(error.errorString())
                                   .arg(error.offset));
    if (!document.isObject())
        return std::unexpected(QStringLiteral("the document is not an object"));
    try {
        FeatureIntroRootConfig root;
        const QJsonObject o = document.object();
        // The root has no path of its own, so a missing list is reported under `root` and a list
        // of the wrong type under `campaigns`.
        const QJsonArray campaigns = array(required(o, QStringLiteral("campaigns"), QStringLiteral("root")),
                                           QStringLiteral("campaigns"));
        for (qsizetype i = 0; i < campaigns.size(); ++i) {
            const QString path = QStringLiteral("campaigns[%1]").arg(i);
            root.campaigns << decodeCampaign(object(campaigns.at(i), path), path);
        }
        return root;
    } catch (const DecodeFault& fault) {
        return std::unexpected(fault.description);
    }
}
