#include "CloudProviderType.h"

QString toRaw(CloudProviderType type) {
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
    return {};
}
