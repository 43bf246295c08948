// Google's token and Drive folder answers. Tokens read from an answer have an access token; a
// folder or file identifier taken from an answer is always one that is safe in an address (it goes
// into request paths and public links).
#include "FuzzCheck.h"

#include "Services/Cloud/GoogleDriveCloudProvider.h"
#include "Services/Cloud/GoogleDriveOAuthService.h"

#include <QRegularExpression>

namespace {

bool safeInAnAddress(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    return pattern.match(id).hasMatch() && id != QLatin1String(".") && id != QLatin1String("..");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto tokens = GoogleDriveOAuthService::tokensFromAnswer(body))
        FUZZ_CHECK(!tokens->accessToken.isEmpty());
    if (const auto folder = GoogleDriveCloudProvider::folderFromSearch(body); folder && *folder)
        FUZZ_CHECK(safeInAnAddress(**folder));
    if (const auto id = GoogleDriveCloudProvider::createdID(body))
        FUZZ_CHECK(safeInAnAddress(*id));
    return 0;
}
