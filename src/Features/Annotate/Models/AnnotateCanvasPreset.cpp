/*
 * Converts presets to and from JSON, singly or as a list. Reading stops at the first error, and
 * each level puts its own prefix before the error's path, so the caller learns where in the list
 * the bad value sits. Dates pass through two helpers that must stay inverses of each other in unit
 * and offset.
 */
#include "Features/Annotate/Models/AnnotateCanvasPreset.h"

#include <cmath>

namespace {

// Seconds between 1970-01-01 and the reference date 2001-01-01, both UTC.
constexpr double referenceDateOffset = 978307200;

// Keeps the milliseconds as a fraction: 978307201500 ms becomes 1.5. Dates before 2001 come out
// negative.
double referenceSeconds(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch()) / 1000 - referenceDateOffset;
}

QDateTime fromReferenceSeconds(double seconds) {
    // Rounds because the floating-point product can land just below a whole millisecond, and
    // truncating would then lose one. 1.5 gives 978307201500 ms again.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + referenceDateOffset) * 1000)),
                                          Qt::UTC);
}

JsonDecodingError nested(const QString& prefix, const JsonDecodingError& error) {
    return {prefix + error.path, error.reason};
}

} // namespace

QJsonObject AnnotateCanvasPreset::toJson() const {
    return {{QStringLiteral("id"), JsonCoding::uuidText(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("payload"), payload.toJson()},
            {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
            {QStringLiteral("updatedAt"), referenceSeconds(updatedAt)}};
}

JsonDecoded<AnnotateCanvasPreset> AnnotateCanvasPreset::fromJson(const QJsonObject& o) {
    using namespace JsonCoding;
    const auto identifier = uuid(o, QStringLiteral("id"));
    const auto title = string(o, QStringLiteral("name"));
    const auto payloadObject = object(o, QStringLiteral("payload"));
    const auto created = number(o, QStringLiteral("createdAt"));
    const auto updated = number(o, QStringLiteral("updatedAt"));
    if (!identifier)
        return std::unexpected(identifier.error());
    if (!title)
        return std::unexpected(title.error());
    if (!payloadObject)
        return std::unexpected(payloadObject.error());
    // The dates are checked before the payload's content is decoded, so a bad date is reported
    // ahead of a fault inside the payload.
    for (const auto* date : {&created, &updated})
        if (!*date)
            return std::unexpected(date->error());
    const auto effects = AnnotateCanvasPresetPayload::fromJson(*payloadObject);
    if (!effects)
        return std::unexpected(nested(QStringLiteral("payload."), effects.error()));
    return AnnotateCanvasPreset{*identifier, *title, *effects, fromReferenceSeconds(*created),
                                fromReferenceSeconds(*updated)};
}

QJsonArray AnnotateCanvasPreset::listToJson(const QList<AnnotateCanvasPreset>& presets) {
    QJsonArray out;
    for (const auto& preset : presets)
        out.append(preset.toJson());
    return out;
}

// An empty array gives an empty list, not an error.
JsonDecoded<QList<AnnotateCanvasPreset>> AnnotateCanvasPreset::listFromJson(const QJsonArray& array) {
    QList<AnnotateCanvasPreset> presets;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString prefix = u'[' + QString::number(i) + QStringLiteral("].");
        if (!array[i].isObject())
            return std::unexpected(JsonDecodingError{prefix, QStringLiteral("expected an object")});
        auto preset = fromJson(array[i].toObject());
        // For the third preset, an error path "payload.x" becomes "[2].payload.x".
        if (!preset)
            return std::unexpected(nested(prefix, preset.error()));
        presets.append(*preset);
    }
    return presets;
}
