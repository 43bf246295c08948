// The single-instance message reader: a message either is refused or is a request of our own
// that travels on unchanged: encoded, decoded and encoded again, it is the same bytes. (QUrl may
// hold one URL in two spellings that compare unequal, such as "#" and "%23" in a fragment.)
#include "FuzzCheck.h"

#include "App/Launch/LaunchRequest.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray message(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto request = LaunchRequest::decode(message);
    if (!request)
        return 0;
    for (const QString& file : request->files)
        FUZZ_CHECK(QDir::isAbsolutePath(file));
    const auto again = LaunchRequest::decode(request->encode());
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->encode() == request->encode());
    return 0;
}
