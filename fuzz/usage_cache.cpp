// The stored cache of the cloud usage figures: what it reads is written back and read back the
// same, so a cached figure never turns into one the next start throws away.
#include "FuzzCheck.h"

#include "Services/Cloud/CloudUsageWorker.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonObject info = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("info")).toObject();
    const auto read = CloudUsageInfo::fromJson(info);
    if (!read)
        return 0;
    FUZZ_CHECK(read->totalStorageBytes >= 0 && read->objectCount >= 0);
    const auto reread =
        CloudUsageInfo::fromJson(QJsonDocument::fromJson(QJsonDocument(read->toJson()).toJson()).object());
    FUZZ_CHECK(reread && *reread == *read);
    FUZZ_CHECK(!read->formattedStorage().isEmpty());
    return 0;
}
