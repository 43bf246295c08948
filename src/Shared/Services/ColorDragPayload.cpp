/*
 * Carries a colour through drag and drop as plain text: a prefix, a bar, and Base64 of a JSON
 * object with the components and an optional palette role. On the way out, itemProvider builds the
 * payload with make and stores its text. On the way in, load picks a provider, decodes its bytes
 * and leaves the strict checks to parsePlainText, then reports the outcome asynchronously.
 */
#include "Shared/Services/ColorDragPayload.h"

#include "Shared/Models/RGBAColor.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

namespace {

double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

const QString plainTextType = QStringLiteral("text/plain");

} // namespace

std::optional<ColorDragPayload> ColorDragPayload::make(const QColor& color,
                                                       std::optional<ColorPaletteRole> sourceRole) {
    const auto rgba = RGBAColor::from(color);
    if (!rgba)
        return std::nullopt;
    return ColorDragPayload{unit(rgba->red), unit(rgba->green), unit(rgba->blue), unit(rgba->alpha),
                            sourceRole};
}

// Clamps again because parsePlainText keeps the components as it read them.
QColor ColorDragPayload::color() const {
    return RGBAColor{unit(red), unit(green), unit(blue), unit(alpha)}.color();
}

QByteArray ColorDragPayload::json() const {
    QJsonObject object = RGBAColor{red, green, blue, alpha}.toJson();
    if (sourceFavoriteRole)
        object.insert(QStringLiteral("sourceFavoriteRole"), toRaw(*sourceFavoriteRole));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Base64 has no bar in its alphabet, so the encoded part can't be mistaken for the separator.
QString ColorDragPayload::encodedPlainText() const {
    return prefix + u'|' + QString::fromLatin1(json().toBase64());
}

std::optional<ColorDragPayload> ColorDragPayload::parsePlainText(const QString& text) {
    const qsizetype bar = text.indexOf(u'|');
    // Refuses text with no bar, with nothing before it, or with nothing after it.
    if (bar <= 0 || bar == text.size() - 1)
        return std::nullopt;
    if (QStringView(text).left(bar) != prefix)
        return std::nullopt;
    const QString encoded = text.mid(bar + 1);
    // Only the standard alphabet with padding, nothing else (no white space).
    for (QChar c : encoded)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'+' && c != u'/' && c != u'=')
            return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Qt also decodes Base64 without padding; the length test refuses that, for example 6
    // characters.
    if (!decoded || encoded.size() % 4 != 0)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto rgba = RGBAColor::fromJson(object);
    if (!rgba)
        return std::nullopt;
    ColorDragPayload payload{rgba->red, rgba->green, rgba->blue, rgba->alpha, std::nullopt};
    const QJsonValue role = object.value(QStringLiteral("sourceFavoriteRole"));
    // A missing or null role is fine, but an unknown one rejects the whole payload, colour
    // included.
    if (!role.isUndefined() && !role.isNull()) {
        const auto parsed = role.isString() ? fromRaw<ColorPaletteRole>(role.toString()) : std::nullopt;
        if (!parsed)
            return std::nullopt;
        payload.sourceFavoriteRole = parsed;
    }
    return payload;
}

// The result is never null: an invalid colour yields mime data without text.
std::unique_ptr<QMimeData> ColorDragPayload::itemProvider(const QColor& color,
                                                          std::optional<ColorPaletteRole> sourceRole) {
    auto data = std::make_unique<QMimeData>();
    if (const auto payload = make(color, sourceRole))
        data->setText(payload->encodedPlainText());
    return data;
}

// True promises one later call of completion, possibly with nothing; false means it won't be
// called. Only the first provider offering plain text is tried, even if its text doesn't parse.
bool ColorDragPayload::load(const QList<const QMimeData*>& providers,
                            std::function<void(std::optional<ColorDragPayload>)> completion) {
    const auto found = std::find_if(providers.begin(), providers.end(), [](const QMimeData* data) {
        return data && data->hasFormat(plainTextType);
    });
    if (found == providers.end())
        return false;
    std::optional<ColorDragPayload> payload;
    const QByteArray bytes = (*found)->data(plainTextType);
    // Stateless makes a sequence cut off at the end count as an error instead of being held for
    // more input.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        payload = parsePlainText(text);
    // Deferred to the event loop, so load returns before completion runs. The payload is captured
    // by value and no longer needs the providers.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [completion = std::move(completion), payload] { completion(payload); });
    return true;
}
