#pragma once

#include "CustomOCRModel.h"
#include "OCRProvider.h"

class OCRKeychainStoring;
class URLSessionProtocol;

// The provider of one custom model: one chat-completions exchange per recognition, the image as a
// JPEG data URL beside a prompt. The endpoint must use https, except on this machine (loopback),
// so that the key never travels in clear text; redirects are not followed.
class RemoteOCRProvider final : public OCRProvider {
public:
    RemoteOCRProvider(CustomOCRModel model, OCRKeychainStoring& keychainStore, URLSessionProtocol& session,
                      double timeoutSeconds = 60);

    OCREngine engine() const override { return OCREngine::remote; }
    QCoro::Task<OCRProviderResult> recognize(OCRRequest request) override;
    // One exchange over an 8 × 8 white image: the seconds it took, or its failure.
    QCoro::Task<std::expected<double, RemoteOCRError>> testConnection();

    static std::optional<QUrl> endpointURL(const QString& baseURL);
    static QString defaultPrompt(OCRContentType contentType);
    // Whether a key may be sent to the URL: https, or http to a loopback host.
    static bool isSecureEndpoint(const QUrl& url);
    // The start of a response body for an error text, with any "Bearer …" credential removed.
    static QString bodySnippet(const QByteArray& body, int limit = 200);
    static QString scrubbedCredentials(QString text);
    // The answer's text: a string, or the texts of an array of parts joined; nothing when the body
    // is not a chat-completions answer with content.
    static std::optional<QString> answerText(const QByteArray& body);

    const CustomOCRModel& model() const { return m_model; }

private:
    QString resolvedPrompt(OCRContentType contentType) const;
    QCoro::Task<std::expected<QString, RemoteOCRError>> performCompletion(QImage image, QString prompt);

    CustomOCRModel m_model;
    OCRKeychainStoring& m_keychainStore;
    URLSessionProtocol& m_session;
    double m_timeout;
};
