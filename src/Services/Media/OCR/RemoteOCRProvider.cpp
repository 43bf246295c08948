/*
 * Sends an image and a prompt to a chat-completions endpoint and turns the reply into text.
 * recognize and testConnection both go through performCompletion, which settles address, key and
 * transport before it encodes or sends anything and reports failures as RemoteOCRError. The key
 * store and the session are held by reference, and members are read again after a suspension, so
 * the provider and both of them must outlive a running task. Error texts taken from the network
 * pass through scrubbedCredentials before they are returned.
 */
#include "RemoteOCRProvider.h"

#include "OCRModelSelection.h"
#include "Platform/Foundation/ImageEncoding.h"
#include "Services/Networking/RedirectPolicy.h"
#include "Services/Networking/URLSessionProtocol.h"
#include "Services/Security/OCRKeychainStoring.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtConcurrentRun>

namespace {

// A failed encoding becomes an empty array, which performCompletion reports as
// imageEncodingFailed.
QByteArray jpegData(const QImage& image) {
    return ImageEncoding::jpegData(image, 0.9).value_or(QByteArray());
}

} // namespace

RemoteOCRProvider::RemoteOCRProvider(CustomOCRModel model, OCRKeychainStoring& keychainStore,
                                     URLSessionProtocol& session, double timeoutSeconds)
    : m_model(std::move(model)), m_keychainStore(keychainStore), m_session(session),
      m_timeout(timeoutSeconds) {}

// Accepts a base address at three levels of detail: a bare host gains "/v1/chat/completions", one
// ending in "/v1" gains "/chat/completions", and a full endpoint stays as it is.
std::optional<QUrl> RemoteOCRProvider::endpointURL(const QString& baseURL) {
    QString text = baseURL.trimmed();
    // Trailing slashes go first, or "/v1/" would miss the suffix test below and get a second
    // "/v1".
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    if (!text.endsWith(QStringLiteral("/chat/completions"))) {
        if (text.endsWith(QStringLiteral("/v1")))
            text += QStringLiteral("/chat/completions");
        else
            text += QStringLiteral("/v1/chat/completions");
    }
    const QUrl url(text, QUrl::StrictMode);
    // A valid QUrl can still be relative or lack a host: "myserver:8080" parses with "myserver" as
    // its scheme, and the host test rejects it.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The answer's text: a string, or the texts of an array of parts joined; nothing when the body is
// not a chat-completions answer with content.
std::optional<QString> RemoteOCRProvider::answerText(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue choices = document.object().value(QStringLiteral("choices"));
    if (!choices.isArray())
        return std::nullopt;
    // Every choice must decode, as a strict decoder would read the list; only the first is used.
    const QJsonArray list = choices.toArray();
    // This pass only validates. Missing or null content is let through here, but a number as the
    // content of a second choice rejects the whole body, even if the first choice is good.
    for (const auto& choice : list) {
        if (!choice.isObject() || !choice.toObject().value(QStringLiteral("message")).isObject())
            return std::nullopt;
        const QJsonValue content =
            choice.toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
        if (content.isUndefined() || content.isNull() || content.isString())
            continue;
        if (!content.isArray())
            return std::nullopt;
        const QJsonArray parts = content.toArray();
        for (const auto& part : parts) {
            if (!part.isObject())
                return std::nullopt;
            const QJsonValue text = part.toObject().value(QStringLiteral("text"));
            if (!text.isUndefined() && !text.isNull() && !text.isString())
                return std::nullopt;
        }
    }
    if (list.isEmpty())
        return std::nullopt;
    const QJsonValue content =
        list.first().toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (content.isString())
        return content.toString();
    // Missing or null content in the first choice ends here as no answer.
    if (!content.isArray())
        return std::nullopt;
    QString text;
    const QJsonArray parts = content.toArray();
    // Parts are joined without a separator, and a part without text, such as an image, adds
    // nothing. An empty array of parts yields an empty string, which is still an answer to this
    // method.
    for (const auto& part : parts)
        text += part.toObject().value(QStringLiteral("text")).toString();
    return text;
}

bool RemoteOCRProvider::isSecureEndpoint(const QUrl& url) {
    return RedirectPolicy::isSecureTransport(url);
}

// The prompts ask for the text alone because the reply is used as the result word for word, with
// no step that strips commentary.
QString RemoteOCRProvider::defaultPrompt(OCRContentType contentType) {
    switch (contentType) {
    case OCRContentType::interfaceText:
        return QStringLiteral(
            "Extract all text from this image exactly as it appears, preserving the original layout "
            "and line breaks. Output only the extracted text, with no commentary.");
    case OCRContentType::denseDocument:
        return QStringLiteral(
            "Transcribe all text in this document image, preserving paragraph structure and reading "
            "order. Output only the transcribed text, with no commentary.");
    case OCRContentType::code:
        return QStringLiteral(
            "Output only the raw code shown in this image, exactly as written, with no explanation "
            "and no markdown formatting.");
    }
    return {};
}

// The token ends at white space, a quote, a comma or a semicolon, so JSON around it survives. The
// capture keeps the word's own case: "bearer abc" becomes "bearer [redacted]".
QString RemoteOCRProvider::scrubbedCredentials(QString text) {
    static const QRegularExpression bearer(QStringLiteral("(Bearer)\\s+[^\\s\"',;]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    return text.replace(bearer, QStringLiteral("\\1 [redacted]"));
}

// The limit cuts bytes before decoding and characters after it. Bytes that are not valid UTF-8
// give an empty snippet, and the error then shows only its status.
QString RemoteOCRProvider::bodySnippet(const QByteArray& body, int limit) {
    const QByteArray head = body.left(limit);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode converts only when its result is assigned to a string, so hasError means something
    // only after this line.
    const QString text = decoder.decode(head);
    if (decoder.hasError())
        return {};
    // The redaction can lengthen a short token: the limit holds for what is shown.
    return scrubbedCredentials(text.trimmed()).left(limit);
}

// A custom prompt of nothing but white space counts as none.
QString RemoteOCRProvider::resolvedPrompt(OCRContentType contentType) const {
    if (m_model.prompt) {
        QString trimmed = m_model.prompt->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return defaultPrompt(contentType);
}

// Image and prompt are taken by value so that they live in the coroutine's frame across its
// suspensions. The checks run from cheap to costly, and the key is read only once the address has
// proved usable.
QCoro::Task<std::expected<QString, RemoteOCRError>> RemoteOCRProvider::performCompletion(QImage image,
                                                                                         QString prompt) {
    using K = RemoteOCRError::Kind;
    const auto url = endpointURL(m_model.baseURL);
    if (!url)
        co_return std::unexpected(RemoteOCRError::of(K::invalidBaseURL));
    const QString scheme = url->scheme().toLower();
    if (scheme != u"https" && scheme != u"http")
        co_return std::unexpected(RemoteOCRError::of(K::insecureEndpoint));
    // A store that cannot be read ends the attempt, while a store that simply has no key for the
    // model leads to a request without an Authorization header.
    const auto key = m_keychainStore.readKey(m_model.id);
    if (!key)
        co_return std::unexpected(RemoteOCRError::keychainFailed(key.error()));
    // A model server on the local network often speaks plain http; only a key must not travel in clear.
    const bool sendsKey = *key && !(*key)->isEmpty();
    if (sendsKey && !isSecureEndpoint(*url))
        co_return std::unexpected(RemoteOCRError::of(K::insecureEndpoint));

    // Encoding runs on the thread pool, so a large image does not block the calling thread; the
    // lambda holds its own QImage, which shares the pixels.
    auto encoding = QtConcurrent::run([image] { return jpegData(image); });
    const QByteArray jpeg = co_await encoding;
    if (jpeg.isEmpty())
        co_return std::unexpected(RemoteOCRError::of(K::imageEncodingFailed));

    URLRequest request(*url);
    request.httpMethod = "POST";
    // Seconds become whole milliseconds: 60 gives 60000, and any fraction of a millisecond is cut
    // off.
    request.timeoutInterval = std::chrono::milliseconds(qint64(m_timeout * 1000));
    // The key was approved for this URL only. With redirects off, a 3xx reply falls through to the
    // httpStatus failure below.
    request.followsRedirects = false;
    request.setValue("application/json", "Content-Type");
    if (sendsKey)
        request.setValue("Bearer " + (*key)->toUtf8(), "Authorization");

    const QJsonObject textPart{{QStringLiteral("type"), QStringLiteral("text")},
                               {QStringLiteral("text"), prompt}};
    const QJsonObject imagePart{
        {QStringLiteral("type"), QStringLiteral("image_url")},
        {QStringLiteral("image_url"),
         QJsonObject{{QStringLiteral("url"),
                      QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64())}}}};
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("user")},
                              {QStringLiteral("content"), QJsonArray{textPart, imagePart}}};
    const QJsonObject body{{QStringLiteral("model"), m_model.modelIdentifier},
                           {QStringLiteral("messages"), QJsonArray{message}}};
    request.httpBody = QJsonDocument(body).toJson(QJsonDocument::Compact);

    auto exchange = m_session.data(std::move(request));
    auto answer = co_await exchange;
    if (!answer) {
        // The error is copied so that its detail can be scrubbed before it reaches a message.
        URLError error = answer.error();
        error.detail = scrubbedCredentials(error.detail);
        co_return std::unexpected(RemoteOCRError::unreachable(error));
    }
    const auto& [data, response] = *answer;
    // This has to precede the status check, which dereferences statusCode without testing it.
    if (!response.isHTTP())
        co_return std::unexpected(RemoteOCRError::of(K::invalidResponse));
    const int status = *response.statusCode;
    // Tested before the general range, or a refused key would be reported as a plain HTTP status.
    if (status == 401 || status == 403)
        co_return std::unexpected(RemoteOCRError::of(K::unauthorized));
    if (status < 200 || status > 299)
        co_return std::unexpected(RemoteOCRError::httpStatus(status, bodySnippet(data)));
    const auto text = answerText(data);
    if (!text)
        co_return std::unexpected(RemoteOCRError::of(K::invalidResponse));
    co_return *text;
}

QCoro::Task<OCRProviderResult> RemoteOCRProvider::recognize(OCRRequest request) {
    auto completion = performCompletion(request.image, resolvedPrompt(request.contentType));
    auto answer = co_await completion;
    if (!answer)
        co_return std::unexpected(OCRProviderError(answer.error()));
    // A blank answer is a failure here, but the trimming serves only this test: the result carries
    // the text as the model sent it.
    if (answer->trimmed().isEmpty())
        co_return std::unexpected(
            OCRProviderError(RemoteOCRError::of(RemoteOCRError::Kind::invalidResponse)));
    co_return OCRResult{OCREngine::remote, canonicalUUIDString(m_model.id), *answer, {}, 1.0f};
}

// The time covers the whole of performCompletion, from reading the key and encoding to the reply.
// Unlike recognize, it accepts a blank answer, which is a natural reply to an image without text.
QCoro::Task<std::expected<double, RemoteOCRError>> RemoteOCRProvider::testConnection() {
    QElapsedTimer timer;
    timer.start();
    QImage probe(8, 8, QImage::Format_RGBA8888_Premultiplied);
    // A QImage is null when its pixels could not be allocated.
    if (probe.isNull())
        co_return std::unexpected(RemoteOCRError::of(RemoteOCRError::Kind::imageEncodingFailed));
    probe.fill(Qt::white);
    auto completion = performCompletion(probe, resolvedPrompt(OCRContentType::interfaceText));
    auto answer = co_await completion;
    if (!answer)
        co_return std::unexpected(answer.error());
    co_return double(timer.nsecsElapsed()) / 1e9;
}
