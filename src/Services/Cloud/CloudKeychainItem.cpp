/*
 * Gives each cloud secret its log name, its current keyring account and the accounts where older
 * copies may lie. The account texts are lookup keys for stored secrets, so they must stay as they
 * are for existing entries to be found.
 */
#include "CloudKeychainItem.h"

namespace CloudKeychainItems {

QString diagnosticName(CloudKeychainItem item) {
    switch (item) {
    case CloudKeychainItem::accessKey:
        return QStringLiteral("accessKey");
    case CloudKeychainItem::secretKey:
        return QStringLiteral("secretKey");
    case CloudKeychainItem::passwordHash:
        return QStringLiteral("passwordHash");
    case CloudKeychainItem::googleRefreshToken:
        return QStringLiteral("googleRefreshToken");
    case CloudKeychainItem::googleClientId:
        return QStringLiteral("googleClientId");
    case CloudKeychainItem::googleClientSecret:
        return QStringLiteral("googleClientSecret");
    case CloudKeychainItem::zelkCloudDeviceToken:
        return QStringLiteral("zelkCloudDeviceToken");
    }
    return {};
}

// The cases listed here have accounts with a dotted group in them. The others are built from the
// log name, so accessKey becomes "com.zelk.screenshot.cloud.accessKey". Renaming such a log name
// therefore also moves the account and leaves the stored secret behind.
QString account(CloudKeychainItem item) {
    switch (item) {
    case CloudKeychainItem::googleRefreshToken:
        return QStringLiteral("com.zelk.screenshot.cloud.google.refreshToken");
    case CloudKeychainItem::googleClientId:
        return QStringLiteral("com.zelk.screenshot.cloud.google.clientId");
    case CloudKeychainItem::googleClientSecret:
        return QStringLiteral("com.zelk.screenshot.cloud.google.clientSecret");
    case CloudKeychainItem::zelkCloudDeviceToken:
        return QStringLiteral("com.zelk.screenshot.cloud.zelkCloud.deviceToken");
    default:
        return QStringLiteral("com.zelk.screenshot.cloud.") + diagnosticName(item);
    }
}

// Only the two storage keys have an older place. An empty list means there is nothing to look up,
// move or clean for the item.
QStringList legacyAccounts(CloudKeychainItem item) {
    switch (item) {
    case CloudKeychainItem::accessKey:
        return {QStringLiteral("com.zurivedizoduvu.cloud.accessKey")};
    case CloudKeychainItem::secretKey:
        return {QStringLiteral("com.zurivedizoduvu.cloud.secretKey")};
    default:
        return {};
    }
}

} // namespace CloudKeychainItems
