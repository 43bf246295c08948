/*
 * Gives each provider type two texts: a fixed identifier that does not depend on the language, and
 * a localised name for display.
 */
#include "CloudProviderType.h"

#include "Shared/Localization/Texts/CloudProvider.h"

QString toRaw(CloudProviderType type) {
    // Without a default label, compilers can warn when a new enumerator is not handled.
    switch (type) {
    case CloudProviderType::awsS3:
        return QStringLiteral("aws_s3");
    case CloudProviderType::cloudflareR2:
        return QStringLiteral("cloudflare_r2");
    case CloudProviderType::googleDrive:
        return QStringLiteral("google_drive");
    case CloudProviderType::zelkCloud:
        return QStringLiteral("zelk_cloud");
    }
    // Reached just for a value outside the enumerators.
    return {};
}

namespace CloudProviders {
// Looks the text up on each call instead of caching it here.
QString displayName(CloudProviderType type) {
    switch (type) {
    case CloudProviderType::awsS3:
        return L10n::CloudProvider::awsS3();
    case CloudProviderType::cloudflareR2:
        return L10n::CloudProvider::cloudflareR2();
    case CloudProviderType::googleDrive:
        return L10n::CloudProvider::googleDrive();
    case CloudProviderType::zelkCloud:
        return L10n::CloudProvider::zelkCloud();
    }
    return {};
}
} // namespace CloudProviders
