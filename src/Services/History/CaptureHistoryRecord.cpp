/*
 * Carries one history record between its struct, its database row and its JSON object. Writing to
 * the database goes by position: databaseValues must give the values in the order of columnNames.
 * Reading goes by name: fromRow and fromJson check presence and type field by field, and return an
 * error or nothing rather than a half-filled record. The identifier's upper-case text from
 * idString is also what the retention sweep compares thumbnail file names with.
 */
#include "CaptureHistoryRecord.h"

#include <QFileInfo>
#include <QJsonValue>
#include <cmath>

// The order here is the contract with databaseValues and with the column list of the store's
// INSERT: a column added or moved in one place must be added or moved in all three, or values land
// in the wrong columns.
const QStringList& CaptureHistoryRecord::columnNames() {
    static const QStringList names{QStringLiteral("id"),       QStringLiteral("filePath"),
                                   QStringLiteral("fileName"), QStringLiteral("captureType"),
                                   QStringLiteral("fileSize"), QStringLiteral("capturedAt"),
                                   QStringLiteral("width"),    QStringLiteral("height"),
                                   QStringLiteral("duration"), QStringLiteral("thumbnailPath"),
                                   QStringLiteral("isDeleted")};
    return names;
}

// Asks the disk at each call. A symbolic link whose target is gone counts as missing, because
// QFileInfo::exists follows links.
bool CaptureHistoryRecord::fileExists() const {
    return QFileInfo::exists(filePath);
}

std::optional<QUrl> CaptureHistoryRecord::thumbnailURL() const {
    if (!thumbnailPath || !QFileInfo::exists(*thumbnailPath))
        return std::nullopt;
    return QUrl::fromLocalFile(*thumbnailPath);
}

// Whole seconds are cut, not rounded: 59.9 gives "00:59s". 7384.6 becomes 7384, which is 2 hours
// with 184 seconds left, so 3 minutes and 4 seconds: "2:03:04s".
std::optional<QString> CaptureHistoryRecord::formattedDuration() const {
    // This test has to come before the clamp: std::min passes NaN through, and converting NaN to
    // an integer is undefined.
    if (!duration || !std::isfinite(*duration) || *duration < 0)
        return std::nullopt;
    // Durations beyond any real recording are clamped rather than overflowing the integer.
    const qint64 s = qint64(std::min(*duration, 9.0e15));
    const qint64 minutes = (s % 3600) / 60;
    const qint64 seconds = s % 60;
    // Pads with zeros to two digits, so 5 becomes "05". The hour count does not go through it and
    // keeps its natural width.
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (s < 3600)
        return two(minutes) + QLatin1Char(':') + two(seconds) + QLatin1Char('s');
    return QString::number(s / 3600) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds) +
           QLatin1Char('s');
}

// QUuid writes lower-case hex digits, hence the upper-casing. Comparisons with this text are
// case-sensitive.
QString CaptureHistoryRecord::idString() const {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The identifier has to stay first: the store's UPDATE takes the front value off and moves it to
// the end for its WHERE clause.
DatabaseArguments CaptureHistoryRecord::databaseValues() const {
    using namespace DatabaseValues;
    return {from(id),       from(filePath),      from(fileName), from(toRaw(captureType)),
            from(fileSize), from(capturedAt),    from(width),    from(height),
            from(duration), from(thumbnailPath), from(isDeleted)};
}

namespace {

// Keeps three outcomes apart: an error when the column cannot be read, an empty optional for SQL
// NULL, and a value.
std::expected<std::optional<int>, DatabaseError> optionalInt(const DatabaseRow& row, const QString& column) {
    auto v = row.optionalInt64(column);
    if (!v)
        return std::unexpected(v.error());
    if (!*v)
        return std::optional<int>{};
    // Checked before the narrowing cast: a stored 3000000000 is above the int maximum of
    // 2147483647 and is reported as a decoding error instead of turning into some other number.
    if (**v < std::numeric_limits<int>::min() || **v > std::numeric_limits<int>::max())
        return std::unexpected(
            DatabaseError::decoding(QStringLiteral("column %1 is out of range").arg(column)));
    return std::optional<int>(int(**v));
}

} // namespace

// Stops at the first column that fails and returns that column's error, so the caller can log why
// the row was left out.
std::expected<CaptureHistoryRecord, DatabaseError> CaptureHistoryRecord::fromRow(const DatabaseRow& row) {
    CaptureHistoryRecord r;
// The braces give each use its own `v`, and the return inside leaves fromRow itself, not just the
// block. The macro therefore works only where a local `r` exists and the function returns a
// std::expected with a DatabaseError.
#define ZR_READ(field, reader, column)                                                                       \
    {                                                                                                        \
        auto v = reader;                                                                                     \
        if (!v)                                                                                              \
            return std::unexpected(v.error());                                                               \
        r.field = std::move(*v);                                                                             \
    }
    ZR_READ(id, row.uuid(QStringLiteral("id")), id)
    ZR_READ(filePath, row.text(QStringLiteral("filePath")), filePath)
    ZR_READ(fileName, row.text(QStringLiteral("fileName")), fileName) {
        // The capture type needs a second step after the read, from text to enum value, so it is
        // written out by hand.
        auto raw = row.text(QStringLiteral("captureType"));
        if (!raw)
            return std::unexpected(raw.error());
        // Text that names no known type fails the row. The message quotes at most 40 characters,
        // so a damaged column cannot flood the log.
        auto type = fromRaw<CaptureHistoryType>(*raw);
        if (!type)
            return std::unexpected(
                DatabaseError::decoding(QStringLiteral("unknown capture type \"%1\"").arg(raw->left(40))));
        r.captureType = *type;
    }
    ZR_READ(fileSize, row.int64(QStringLiteral("fileSize")), fileSize)
    ZR_READ(capturedAt, row.date(QStringLiteral("capturedAt")), capturedAt)
    ZR_READ(width, optionalInt(row, QStringLiteral("width")), width)
    ZR_READ(height, optionalInt(row, QStringLiteral("height")), height)
    ZR_READ(duration, row.optionalReal(QStringLiteral("duration")), duration)
    ZR_READ(thumbnailPath, row.optionalText(QStringLiteral("thumbnailPath")), thumbnailPath)
    ZR_READ(isDeleted, row.boolean(QStringLiteral("isDeleted")), isDeleted)
#undef ZR_READ
    return r;
}

namespace {

// Dates in JSON as seconds since 2001-01-01 00:00 UTC, the encoding the record's JSON form uses.
constexpr qint64 referenceDateOffsetMs = 978307200000LL;

} // namespace

// Empty optionals are left out instead of being written as null; fromJson takes a missing key and
// a null alike.
QJsonObject CaptureHistoryRecord::toJson() const {
    QJsonObject o;
    o[QStringLiteral("id")] = idString();
    o[QStringLiteral("filePath")] = filePath;
    o[QStringLiteral("fileName")] = fileName;
    o[QStringLiteral("captureType")] = toRaw(captureType);
    // A double holds whole numbers exactly up to 2^53, far more bytes than a real capture has.
    o[QStringLiteral("fileSize")] = double(fileSize);
    // 978307201500 ms since 1970 is 1500 ms after the reference date and is written as 1.5.
    // Earlier dates come out negative.
    o[QStringLiteral("capturedAt")] = double(capturedAt.toMSecsSinceEpoch() - referenceDateOffsetMs) / 1000.0;
    if (width)
        o[QStringLiteral("width")] = *width;
    if (height)
        o[QStringLiteral("height")] = *height;
    if (duration)
        o[QStringLiteral("duration")] = *duration;
    if (thumbnailPath)
        o[QStringLiteral("thumbnailPath")] = *thumbnailPath;
    o[QStringLiteral("isDeleted")] = isDeleted;
    return o;
}

// The inverse of toJson. A missing required field, a wrong type or an unknown capture type rejects
// the whole object.
std::optional<CaptureHistoryRecord> CaptureHistoryRecord::fromJson(const QJsonObject& o) {
    CaptureHistoryRecord r;
    const auto str = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    // A missing or null key is fine and gives nothing. A value of another type clears `ok`, which
    // no later call sets again: "width": "800" reads as 0 here, and the check at the end then
    // drops the record.
    const auto optionalNumber = [&](const char* key, bool& ok) -> std::optional<double> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        ok = ok && v.isDouble();
        return v.toDouble();
    };
    const auto id = str("id");
    const auto path = str("filePath");
    const auto name = str("fileName");
    const auto type = str("captureType");
    if (!id || !path || !name || !type || !o.value(QLatin1String("fileSize")).isDouble() ||
        !o.value(QLatin1String("capturedAt")).isDouble() || !o.value(QLatin1String("isDeleted")).isBool())
        return std::nullopt;
    // QUuid::fromString reports bad text as a null identifier, so isNull below is the parse check.
    r.id = QUuid::fromString(*id);
    auto t = fromRaw<CaptureHistoryType>(*type);
    if (r.id.isNull() || !t)
        return std::nullopt;
    r.filePath = *path;
    r.fileName = *name;
    r.captureType = *t;
    const double size = o.value(QLatin1String("fileSize")).toDouble();
    const double at = o.value(QLatin1String("capturedAt")).toDouble();
    // 1024.5 is no byte count and is refused. NaN is refused too, since it never equals itself.
    if (std::trunc(size) != size || !std::isfinite(at))
        return std::nullopt;
    r.fileSize = qint64(size);
    // Rounded rather than cut: 1.005 × 1000 comes out slightly below 1005 in binary, and cutting
    // would lose a millisecond on the way back.
    r.capturedAt = QDateTime::fromMSecsSinceEpoch(std::llround(at * 1000.0) + referenceDateOffsetMs, Qt::UTC);
    bool ok = true;
    if (auto w = optionalNumber("width", ok))
        r.width = int(*w);
    if (auto h = optionalNumber("height", ok))
        r.height = int(*h);
    r.duration = optionalNumber("duration", ok);
    const QJsonValue thumb = o.value(QLatin1String("thumbnailPath"));
    if (thumb.isString())
        r.thumbnailPath = thumb.toString();
    else if (!thumb.isUndefined() && !thumb.isNull())
        ok = false;
    r.isDeleted = o.value(QLatin1String("isDeleted")).toBool();
    // One check covers width, height, duration and thumbnail path, so it must stay after the last
    // of them.
    if (!ok)
        return std::nullopt;
    return r;
}
