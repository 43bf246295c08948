/*
 * Converts the stored model choice to and from its text form. Writing and reading share the same
 * prefix and id format, so a value written by persistedValue reads back as an equal selection.
 */
#include "OCRModelSelection.h"

#include <QRegularExpression>

QString canonicalUUIDString(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUUID(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // The pattern runs first because QUuid::fromString also accepts other spellings, such as an id
    // in braces.
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QString OCRModelSelection::persistedValue() const {
    return customModelID ? QStringLiteral("custom:") + canonicalUUIDString(*customModelID)
                         : QStringLiteral("builtin");
}

OCRModelSelection OCRModelSelection::fromPersistedValue(const QString& value) {
    if (value == u"builtin")
        return builtIn();
    static const QString prefix = QStringLiteral("custom:");
    // A malformed id falls through to the built-in engine: "custom:abc" has the prefix, but
    // parseUUID returns nothing for "abc".
    if (value.startsWith(prefix))
        if (const auto id = parseUUID(value.mid(prefix.size())))
            return custom(*id);
    return builtIn();
}

std::expected<OCRModelSelection, QString> OCRModelSelection::fromJson(const QJsonValue& value) {
    if (!value.isString())
        return std::unexpected(QStringLiteral("The model selection is not a string"));
    return fromPersistedValue(value.toString());
}
