#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Every secret of the cloud features, one keyring item each under one service.
enum class CloudKeychainItem {
    accessKey,
    secretKey,
    passwordHash,
    googleRefreshToken,
    googleClientId,
    googleClientSecret,
    zelkCloudDeviceToken,
};

namespace CloudKeychainItems {

inline const QString service = QStringLiteral("com.zelk.screenshot.cloud");
// Read and cleaned only.
inline const QString legacyService = QStringLiteral("com.zurivedizoduvu.cloud");

inline constexpr std::array allCases{
    CloudKeychainItem::accessKey,           CloudKeychainItem::secretKey,
    CloudKeychainItem::passwordHash,        CloudKeychainItem::googleRefreshToken,
    CloudKeychainItem::googleClientId,      CloudKeychainItem::googleClientSecret,
    CloudKeychainItem::zelkCloudDeviceToken};

QString account(CloudKeychainItem item);
// The case name, as log contexts carry it.
QString diagnosticName(CloudKeychainItem item);
QStringList legacyAccounts(CloudKeychainItem item);

} // namespace CloudKeychainItems
