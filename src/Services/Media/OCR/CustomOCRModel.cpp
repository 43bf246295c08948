/*
 * Converts a model to and from the JSON object kept in the stored list. Both directions use the
 * same keys and date scale, so whatever toJson writes, fromJson can read back. Reading checks the
 * fields one after another and returns the first problem as a text, so a half-filled model never
 * reaches the caller.
 */
#include "CustomOCRModel.h"

#include "OCRModelSelection.h"

namespace {

// Seconds from 1970 to the reference date 2001-01-01 00:00:00 UTC.
constexpr double referenceDateOffset = 978307200.0;

// Keeps milliseconds as the fraction: 978307201500 ms since 1970 gives 1.5. A date before 2001
// gives a negative number.
double referenceSeconds(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

// Rounds instead of casting, because a fraction such as 0.1 has no exact binary form and a cast
// could lose a millisecond on each load.
QDateTime fromReferenceSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + referenceDateOffset) * 1000.0)),
                                          Qt::UTC);
}

} // namespace

QJsonObject CustomOCRModel::toJson() const {
    QJsonObject object{{QStringLiteral("id"), canonicalUUIDString(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("baseURL"), baseURL},
                       {QStringLiteral("modelIdentifier"), modelIdentifier},
                       {QStringLiteral("hasAPIKey"), hasAPIKey},
                       {QStringLiteral("createdAt"), referenceSeconds(createdAt)},
                       {QStringLiteral("updatedAt"), referenceSeconds(updatedAt)}};
    // An empty but set prompt is still written, and comes back as set.
    if (prompt)
        object.insert(QStringLiteral("prompt"), *prompt);
    return object;
}

std::expected<CustomOCRModel, QString> CustomOCRModel::fromJson(const QJsonValue& value,
                                                                const QDateTime& now) {
    if (!value.isObject())
        return std::unexpected(QStringLiteral("not an object"));
    const QJsonObject object = value.toObject();
    auto text = [&](const char* key) -> std::optional<QString> {
        const QJsonValue v = object.value(QLatin1String(key));
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    };
    const auto id = text("id");
    const auto parsedID = id ? parseUUID(*id) : std::nullopt;
    if (!parsedID)
        return std::unexpected(QStringLiteral("no valid \"id\""));
    CustomOCRModel model;
    model.id = *parsedID;
    for (auto [key, field] : {std::pair{"name", &model.name}, std::pair{"baseURL", &model.baseURL},
                              std::pair{"modelIdentifier", &model.modelIdentifier}}) {
        const auto v = text(key);
        if (!v)
            return std::unexpected(QStringLiteral("no \"%1\"").arg(QLatin1String(key)));
        *field = *v;
    }
    // Null counts as no prompt here, while a value of another type rejects the whole model.
    const QJsonValue prompt = object.value(QStringLiteral("prompt"));
    if (prompt.isString())
        model.prompt = prompt.toString();
    else if (!prompt.isUndefined() && !prompt.isNull())
        return std::unexpected(QStringLiteral("\"prompt\" is not a string"));
    // Stricter than the prompt: only a missing key keeps the default false, and null is an error.
    const QJsonValue hasKey = object.value(QStringLiteral("hasAPIKey"));
    if (hasKey.isBool())
        model.hasAPIKey = hasKey.toBool();
    else if (!hasKey.isUndefined())
        return std::unexpected(QStringLiteral("\"hasAPIKey\" is not a Boolean"));
    // A missing date does not cost the model, but a null or a text does. Both dates get the same
    // `now` when both are missing.
    for (auto [key, field] :
         {std::pair{"createdAt", &model.createdAt}, std::pair{"updatedAt", &model.updatedAt}}) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isDouble())
            *field = fromReferenceSeconds(v.toDouble());
        else if (v.isUndefined())
            *field = now;
        else
            return std::unexpected(QStringLiteral("\"%1\" is not a number").arg(QLatin1String(key)));
    }
    return model;
}
