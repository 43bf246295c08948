// The reply of a remote text-recognition server (an OpenAI-style chat completion). Whatever the
// server sends, the text taken from it is no longer than the reply, reads the same from the reply
// written out again, and an error text made from the reply never holds a bearer credential.
#include "FuzzCheck.h"

#include "Services/Media/OCR/RemoteOCRProvider.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto text = RemoteOCRProvider::answerText(body);
    if (text) {
        FUZZ_CHECK(text->size() <= body.size());
        const QByteArray again = QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact);
        FUZZ_CHECK(RemoteOCRProvider::answerText(again) == text);
    }
    const QString snippet = RemoteOCRProvider::bodySnippet(body + " Authorization: Bearer sk-fuzz-secret");
    FUZZ_CHECK(!snippet.contains(QStringLiteral("sk-fuzz-secret")));
    FUZZ_CHECK(RemoteOCRProvider::bodySnippet(body).size() <= 200);
    return 0;
}
