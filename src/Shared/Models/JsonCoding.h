#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

// Why a stored editor value could not be read: the key path and what was wrong with it.
struct JsonDecodingError {
    QString path;
    QString reason;
    QString description() const { return path + QStringLiteral(": ") + reason; }
};
template <typename T> using JsonDecoded = std::expected<T, JsonDecodingError>;

// Binds `name` to the decoded value of `expr`, or returns its error from the enclosing decoder.
#define ZR_JSON_TRY(name, expr)                                                                              \
    auto name##Result = (expr);                                                                              \
    if (!name##Result)                                                                                       \
        return std::unexpected(name##Result.error());                                                        \
    auto name = std::move(*name##Result) // NOLINT(bugprone-macro-parentheses): a name being declared

// The JSON forms the editors store: strict about required keys and value shapes,
// tolerant of unknown keys; a missing optional key and a null one both read as absent.
// Points are [x, y], sizes [width, height], rectangles [[x, y], [width, height]].
namespace JsonCoding {

JsonDecodingError missing(const QString& key);
JsonDecodingError wrongType(const QString& key, const char* expected);

// A value read from `object[key]`, required (missing or null fails) or optional.
JsonDecoded<double> number(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<double>> optionalNumber(const QJsonObject& object, const QString& key);
JsonDecoded<qint64> integer(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<qint64>> optionalInteger(const QJsonObject& object, const QString& key);
JsonDecoded<bool> boolean(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<bool>> optionalBoolean(const QJsonObject& object, const QString& key);
JsonDecoded<QString> string(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<QString>> optionalString(const QJsonObject& object, const QString& key);
JsonDecoded<QJsonObject> object(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<QJsonObject>> optionalObject(const QJsonObject& object, const QString& key);
JsonDecoded<QJsonArray> array(const QJsonObject& object, const QString& key);
JsonDecoded<QUuid> uuid(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<QUuid>> optionalUuid(const QJsonObject& object, const QString& key);
JsonDecoded<QPointF> point(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<QPointF>> optionalPoint(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<QList<QPointF>>> optionalPoints(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<QSizeF>> optionalSize(const QJsonObject& object, const QString& key);
JsonDecoded<QRectF> rect(const QJsonObject& object, const QString& key);
JsonDecoded<std::optional<QRectF>> optionalRect(const QJsonObject& object, const QString& key);
// ISO-8601 internet date-time with whole seconds ("2025-03-01T12:00:00Z").
JsonDecoded<QDateTime> isoDate(const QJsonObject& object, const QString& key);

// The value forms themselves, for array elements and map values.
std::optional<QPointF> pointFrom(const QJsonValue& value);
std::optional<QRectF> rectFrom(const QJsonValue& value);

QJsonArray toJson(const QPointF& p);
QJsonArray toJson(const QSizeF& s);
QJsonArray toJson(const QRectF& r);
QJsonArray toJson(const QList<QPointF>& points);
// Whole seconds in UTC with the designator Z.
QString isoDateText(const QDateTime& date);

// The canonical 36-character text in upper case; parseUuid accepts either case and nothing else.
QString uuidText(const QUuid& id);
std::optional<QUuid> parseUuid(QStringView text);

// The error of a nested value, its path under `prefix` ("canvasEffects.").
inline JsonDecodingError within(const QString& prefix, const JsonDecodingError& error) {
    return {prefix + error.path, error.reason};
}

// The key path of the first number in `value` that is not finite, if any.
std::optional<QString> firstNonFiniteNumber(const QJsonValue& value, const QString& path = {});

} // namespace JsonCoding
