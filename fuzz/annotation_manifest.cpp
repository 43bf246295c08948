// The annotation session manifest reader: a manifest it accepts is restored without failing, and
// written back it reads back to the same manifest, so saving a loaded session never loses it.
#include "FuzzCheck.h"
#include "QuietLog.h"

#include "Services/Annotation/PersistedAnnotationSession.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietLog log;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return 0;
    const auto manifest = PersistedAnnotationSession::fromJson(document.object());
    if (!manifest)
        return 0;
    (void)manifest->sessionData(QByteArray("image"), std::nullopt, {});
    const auto written = manifest->toJson();
    if (!written)
        return 0; // a number that is not finite: refused with an error, nothing half written
    const auto reread = PersistedAnnotationSession::fromJson(*written);
    FUZZ_CHECK(reread.has_value());
    const auto rewritten = reread->toJson();
    FUZZ_CHECK(rewritten.has_value());
    FUZZ_CHECK(QJsonDocument(*rewritten).toJson() == QJsonDocument(*written).toJson());
    return 0;
}
