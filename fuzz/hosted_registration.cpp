// The hosted cloud's answer to a device registration: a token read from it is never empty, and
// the answer written out again with that token alone gives the same token.
#include "FuzzCheck.h"

#include "Services/Cloud/ZelkCloudDeviceIdentity.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto token = ZelkCloudDeviceIdentity::tokenFromAnswer(body);
    if (!token)
        return 0;
    FUZZ_CHECK(!token->isEmpty());
    const QByteArray again =
        QJsonDocument(QJsonObject{{QStringLiteral("token"), *token}}).toJson(QJsonDocument::Compact);
    FUZZ_CHECK(ZelkCloudDeviceIdentity::tokenFromAnswer(again) == token);
    return 0;
}
