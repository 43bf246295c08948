/*
 * Reads typed values out of a QJsonObject by key and writes geometry, dates and UUIDs back as
 * JSON. Each keyed read picks a small reader that checks the type of one value, then hands it to a
 * shared required or optional body, which deals with absence. Failures travel back as a
 * JsonDecodingError naming the key and the expected shape, so nothing here throws. The unkeyed
 * forms return an empty optional instead, because they have no key to report, and the readers for
 * points, rectangles and UUIDs wrap them. The writers produce exactly the shapes these readers
 * accept.
 */
#include "Shared/Models/JsonCoding.h"

#include <QRegularExpression>

#include <cmath>

namespace JsonCoding {

JsonDecodingError missing(const QString& key) {
    return {key, QStringLiteral("required value missing")};
}

JsonDecodingError wrongType(const QString& key, const char* expected) {
    return {key, QStringLiteral("expected ") + QLatin1StringView(expected)};
}

namespace {

// Absent covers both a key that isn't there and an explicit null, so {"a": null} and {} read alike
// everywhere below.
bool absent(const QJsonObject& o, const QString& key) {
    const auto it = o.constFind(key);
    return it == o.constEnd() || it->isNull() || it->isUndefined();
}

// Required and optional reads share one body: Read yields the value or the wrong-type error.
template <typename T, typename Read>
JsonDecoded<std::optional<T>> readOptional(const QJsonObject& o, const QString& key, Read read) {
    // Absence is a success that holds an empty optional, kept apart from an error: callers have to
    // test the outer expected first and the optional second.
    if (absent(o, key))
        return std::optional<T>();
    auto value = read(o.value(key));
    // The error passes through unchanged, since the reader captured the key and already put it in
    // the path.
    if (!value)
        return std::unexpected(value.error());
    return std::optional<T>(std::move(*value));
}

// Adds one rule to readOptional: an empty result becomes an error. For the key "a", {"a": null}
// ends as "a: required value missing", while {"a": "x"} read as a number ends as "a: expected a
// number".
template <typename T, typename Read>
JsonDecoded<T> readRequired(const QJsonObject& o, const QString& key, Read read) {
    auto value = readOptional<T>(o, key, read);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(key));
    // The first star opens the expected and the second the optional; both were tested above.
    return std::move(**value);
}

// The readers capture the key by value, so the returned lambda doesn't depend on the lifetime of
// the caller's reference.
auto numberReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<double> {
        if (!v.isDouble())
            return std::unexpected(wrongType(key, "a number"));
        return v.toDouble();
    };
}

// For 2.5 the two calls answer 0 and 1, which differ, so it is refused; 3.0 answers 3 twice and
// passes. A single default would not do, because a stored 0 looks the same as a default of 0.
auto integerReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<qint64> {
        // toInteger answers its default for a number with a fraction: two defaults tell.
        if (!v.isDouble() || v.toInteger(0) != v.toInteger(1))
            return std::unexpected(wrongType(key, "an integer"));
        return v.toInteger();
    };
}

auto boolReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<bool> {
        if (!v.isBool())
            return std::unexpected(wrongType(key, "a Boolean"));
        return v.toBool();
    };
}

auto stringReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<QString> {
        if (!v.isString())
            return std::unexpected(wrongType(key, "a text"));
        return v.toString();
    };
}

auto objectReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<QJsonObject> {
        if (!v.isObject())
            return std::unexpected(wrongType(key, "an object"));
        return v.toObject();
    };
}

auto uuidReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<QUuid> {
        // A value that isn't text and a text that isn't a UUID both end as an empty id, and so
        // give the same error.
        const auto id = v.isString() ? parseUuid(v.toString()) : std::nullopt;
        if (!id)
            return std::unexpected(wrongType(key, "a UUID text"));
        return *id;
    };
}

// The shared shape of points and sizes: exactly two numbers. [1, 2, 3] and [1, "2"] are both
// refused rather than cut short or converted.
std::optional<std::pair<double, double>> pairFrom(const QJsonValue& v) {
    if (!v.isArray())
        return std::nullopt;
    const QJsonArray a = v.toArray();
    if (a.size() != 2 || !a[0].isDouble() || !a[1].isDouble())
        return std::nullopt;
    return std::pair(a[0].toDouble(), a[1].toDouble());
}

auto pointReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<QPointF> {
        const auto p = pointFrom(v);
        if (!p)
            return std::unexpected(wrongType(key, "a point [x, y]"));
        return *p;
    };
}

auto rectReader(const QString& key) {
    return [key](const QJsonValue& v) -> JsonDecoded<QRectF> {
        const auto r = rectFrom(v);
        if (!r)
            return std::unexpected(wrongType(key, "a rectangle [[x, y], [width, height]]"));
        return *r;
    };
}

} // namespace

// From here on the key is passed twice: once to look the value up, once for the reader to name it
// in a type error.
JsonDecoded<double> number(const QJsonObject& o, const QString& key) {
    return readRequired<double>(o, key, numberReader(key));
}
JsonDecoded<std::optional<double>> optionalNumber(const QJsonObject& o, const QString& key) {
    return readOptional<double>(o, key, numberReader(key));
}
JsonDecoded<qint64> integer(const QJsonObject& o, const QString& key) {
    return readRequired<qint64>(o, key, integerReader(key));
}
JsonDecoded<std::optional<qint64>> optionalInteger(const QJsonObject& o, const QString& key) {
    return readOptional<qint64>(o, key, integerReader(key));
}
JsonDecoded<bool> boolean(const QJsonObject& o, const QString& key) {
    return readRequired<bool>(o, key, boolReader(key));
}
JsonDecoded<std::optional<bool>> optionalBoolean(const QJsonObject& o, const QString& key) {
    return readOptional<bool>(o, key, boolReader(key));
}
JsonDecoded<QString> string(const QJsonObject& o, const QString& key) {
    return readRequired<QString>(o, key, stringReader(key));
}
JsonDecoded<std::optional<QString>> optionalString(const QJsonObject& o, const QString& key) {
    return readOptional<QString>(o, key, stringReader(key));
}
JsonDecoded<QJsonObject> object(const QJsonObject& o, const QString& key) {
    return readRequired<QJsonObject>(o, key, objectReader(key));
}
JsonDecoded<std::optional<QJsonObject>> optionalObject(const QJsonObject& o, const QString& key) {
    return readOptional<QJsonObject>(o, key, objectReader(key));
}
JsonDecoded<QJsonArray> array(const QJsonObject& o, const QString& key) {
    return readRequired<QJsonArray>(o, key, [key](const QJsonValue& v) -> JsonDecoded<QJsonArray> {
        if (!v.isArray())
            return std::unexpected(wrongType(key, "an array"));
        return v.toArray();
    });
}
JsonDecoded<QUuid> uuid(const QJsonObject& o, const QString& key) {
    return readRequired<QUuid>(o, key, uuidReader(key));
}
JsonDecoded<std::optional<QUuid>> optionalUuid(const QJsonObject& o, const QString& key) {
    return readOptional<QUuid>(o, key, uuidReader(key));
}
JsonDecoded<QPointF> point(const QJsonObject& o, const QString& key) {
    return readRequired<QPointF>(o, key, pointReader(key));
}
JsonDecoded<std::optional<QPointF>> optionalPoint(const QJsonObject& o, const QString& key) {
    return readOptional<QPointF>(o, key, pointReader(key));
}
// One bad element fails the whole list, and the error names the list's key, not the element's
// index. An empty array is a present, empty list, which differs from the empty optional of an
// absent key.
JsonDecoded<std::optional<QList<QPointF>>> optionalPoints(const QJsonObject& o, const QString& key) {
    return readOptional<QList<QPointF>>(o, key, [key](const QJsonValue& v) -> JsonDecoded<QList<QPointF>> {
        if (!v.isArray())
            return std::unexpected(wrongType(key, "an array of points"));
        QList<QPointF> points;
        // Declared in the loop header so that the array outlives the iteration over it.
        for (const QJsonArray elements = v.toArray(); const auto& element : elements) {
            const auto p = pointFrom(element);
            if (!p)
                return std::unexpected(wrongType(key, "an array of points"));
            points.append(*p);
        }
        return points;
    });
}
// Only the shape is checked, so zero and negative sizes come through as stored.
JsonDecoded<std::optional<QSizeF>> optionalSize(const QJsonObject& o, const QString& key) {
    return readOptional<QSizeF>(o, key, [key](const QJsonValue& v) -> JsonDecoded<QSizeF> {
        const auto pair = pairFrom(v);
        if (!pair)
            return std::unexpected(wrongType(key, "a size [width, height]"));
        return QSizeF(pair->first, pair->second);
    });
}
JsonDecoded<QRectF> rect(const QJsonObject& o, const QString& key) {
    return readRequired<QRectF>(o, key, rectReader(key));
}
JsonDecoded<std::optional<QRectF>> optionalRect(const QJsonObject& o, const QString& key) {
    return readOptional<QRectF>(o, key, rectReader(key));
}

JsonDecoded<QDateTime> isoDate(const QJsonObject& o, const QString& key) {
    return readRequired<QDateTime>(o, key, [key](const QJsonValue& v) -> JsonDecoded<QDateTime> {
        // Built once, on the first call. Qt::ISODate alone is more lenient: it also takes
        // fractional seconds, a bare date, and a time without an offset, which it would read as
        // local time.
        static const QRegularExpression form(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
        const QString text = v.toString();
        const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
        // The pattern only counts digits, so month 13 matches it; isValid is what turns such a
        // date down.
        if (!v.isString() || !form.match(text).hasMatch() || !date.isValid())
            return std::unexpected(wrongType(key, "an ISO-8601 date"));
        // Offsets are folded into UTC: 14:00:00+02:00 becomes 12:00:00Z.
        return date.toUTC();
    });
}

std::optional<QPointF> pointFrom(const QJsonValue& value) {
    const auto pair = pairFrom(value);
    if (!pair)
        return std::nullopt;
    return QPointF(pair->first, pair->second);
}

// [[10, 20], [300, 200]] becomes a rectangle at (10, 20), 300 wide and 200 high. Both halves must
// pass pairFrom, and the result isn't normalized.
std::optional<QRectF> rectFrom(const QJsonValue& value) {
    if (!value.isArray() || value.toArray().size() != 2)
        return std::nullopt;
    const auto origin = pairFrom(value.toArray()[0]);
    const auto size = pairFrom(value.toArray()[1]);
    if (!origin || !size)
        return std::nullopt;
    return QRectF(origin->first, origin->second, size->first, size->second);
}

QJsonArray toJson(const QPointF& p) {
    return {p.x(), p.y()};
}
QJsonArray toJson(const QSizeF& s) {
    return {s.width(), s.height()};
}
QJsonArray toJson(const QRectF& r) {
    return {QJsonArray{r.x(), r.y()}, QJsonArray{r.width(), r.height()}};
}
// An empty list is written as [], which optionalPoints reads back as a present, empty list.
QJsonArray toJson(const QList<QPointF>& points) {
    QJsonArray out;
    for (const QPointF& p : points)
        out.append(toJson(p));
    return out;
}

QString isoDateText(const QDateTime& date) {
    // Converting first is what makes toString end in Z, the designator isoDate accepts; a local
    // time would be written without one.
    QDateTime utc = date.toUTC();
    // Rebuilding the time without milliseconds truncates instead of rounding: 12:00:00.999 becomes
    // 12:00:00.
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(Qt::ISODate);
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Checks every character before QUuid sees the text, because QUuid::fromString also accepts the
// form in braces. That form has 38 characters and already fails the length test.
std::optional<QUuid> parseUuid(QStringView text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        // The groups of 8, 4, 4, 4 and 12 digits put the hyphens at these four indexes.
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// Searches depth first and builds the path on the way down: for {"a": {"b": [1, NaN]}} it answers
// "a.b[1]". JSON text has no form for NaN or infinity, so such a value can only be found before it
// is written. A bare number at the top answers with the path it was given, which may be empty, so
// test the optional and not the string.
std::optional<QString> firstNonFiniteNumber(const QJsonValue& value, const QString& path) {
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::nullopt : std::optional(path);
    if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            if (auto found = firstNonFiniteNumber(a[i], path + u'[' + QString::number(i) + u']'))
                return found;
    }
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        // The empty-path case keeps a top-level key from starting with a dot.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (auto found =
                    firstNonFiniteNumber(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key()))
                return found;
    }
    return std::nullopt;
}

} // namespace JsonCoding
