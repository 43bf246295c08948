// What the local sign-in listener reads from a browser's request. A code or an error is taken only
// with the attempt's own state: the same request answered for another state is refused.
#include "FuzzCheck.h"

#include "Services/Cloud/GoogleDriveLoopbackListener.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Kind = GoogleDriveLoopbackListener::Answer::Kind;
    const QByteArray request(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString state = QStringLiteral("fuzz-state");
    const auto answer = GoogleDriveLoopbackListener::answer(request, state);
    FUZZ_CHECK(answer == GoogleDriveLoopbackListener::answer(request, state));
    if (answer.kind == Kind::code || answer.kind == Kind::error) {
        const auto other = GoogleDriveLoopbackListener::answer(request, state + QStringLiteral("-other"));
        FUZZ_CHECK(other.kind == Kind::badRequest);
    }
    return 0;
}
