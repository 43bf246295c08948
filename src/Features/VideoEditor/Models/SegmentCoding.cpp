#include "Features/VideoEditor/Models/SegmentCoding.h"

#include <QSet>

namespace SegmentCoding {

std::expected<void, QString> requireExactKeys(const QJsonObject& json,
                                              std::initializer_list<const char*> keys) {
    QSet<QString> wanted;
    for (const char* key : keys) {
        wanted.insert(QLatin1String(key));
        if (!json.contains(QLatin1String(key)))
            return std::unexpected(QStringLiteral("missing key \"%1\"").arg(QLatin1String(key)));
    }
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!wanted.contains(it.key()))
            return std::unexpected(QStringLiteral("unexpected key \"%1\"").arg(it.key()));
    return {};
}

std::expected<double, QString> number(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isDouble())
        return std::unexpected(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
    return value.toDouble();
}

std::expected<bool, QString> boolean(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isBool())
        return std::unexpected(QStringLiteral("\"%1\" is not a Boolean").arg(QLatin1String(key)));
    return value.toBool();
}

std::expected<QUuid, QString> uuid(const QJsonObject& json, const char* key) {
    const QJsonValue value = json.value(QLatin1String(key));
    // Only the plain 36-character form, as UUIDs are written.
    const QString text = value.toString();
    const QUuid id = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    if (!value.isString() || id.isNull())
        return std::unexpected(QStringLiteral("\"%1\" is not a UUID").arg(QLatin1String(key)));
    return id;
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace SegmentCoding
