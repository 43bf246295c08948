// The hosted cloud's JSON answers: usage, an upload's answer and error envelopes. A usage or upload
// read from an answer reads the same from the answer written out again; an upload always has a
// key and a valid link; an error answer always maps to an error with a text.
#include "FuzzCheck.h"

#include "Services/Cloud/ZelkCloudAPI.h"
#include "Services/Cloud/ZelkCloudProvider.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray again = QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact);

    const auto usage = ZelkCloudUsage::fromJson(body);
    if (usage)
        FUZZ_CHECK(ZelkCloudUsage::fromJson(again) == usage);

    const auto upload = ZelkCloudProvider::uploadResult(body, 7);
    if (upload) {
        FUZZ_CHECK(!upload->key.isEmpty());
        FUZZ_CHECK(upload->publicURL.isValid() && !upload->publicURL.isEmpty());
        const auto reread = ZelkCloudProvider::uploadResult(again, 7);
        FUZZ_CHECK(reread && reread->key == upload->key && reread->publicURL == upload->publicURL);
    }

    for (const int status : {400, 413, 429, 500}) {
        const CloudError error = ZelkCloudAPI::error(status, body);
        FUZZ_CHECK(!error.localizedDescription().isEmpty());
    }
    return 0;
}
