// Values the settings keep as JSON of their own: the editor's drawing settings and the custom
// text-recognition models. A decoded value written out and decoded again is the same value, and a
// list of models keeps every entry it could not read, so saving it loses nothing.
#include "FuzzCheck.h"
#include "QuietLog.h"

#include "Features/Annotate/Models/AnnotateQuorDrawSettings.h"
#include "Services/Media/OCR/CustomOCRModelStore.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QuietLog quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const auto settings = AnnotateQuorDrawSettings::decode(bytes)) {
        FUZZ_CHECK(settings->sanitized() == *settings);
        const QByteArray again = QJsonDocument(settings->toJson()).toJson(QJsonDocument::Compact);
        const auto reread = AnnotateQuorDrawSettings::decode(again);
        FUZZ_CHECK(reread && *reread == *settings);
    }

    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const CustomOCRModelStore::Decoded models = CustomOCRModelStore::decode(bytes, now);
    if (models.isArray) {
        const qsizetype entries = QJsonDocument::fromJson(bytes).array().size();
        FUZZ_CHECK(models.models.size() + models.unreadable.size() == entries);
        // A model read from the list reads back the same from what is written for it.
        for (const CustomOCRModel& model : models.models) {
            const auto reread = CustomOCRModel::fromJson(model.toJson(), now);
            FUZZ_CHECK(reread && reread->toJson() == model.toJson());
        }
    }
    return 0;
}
