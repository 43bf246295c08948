#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// Which storage backend. Every stored form uses the raw value.
enum class CloudProviderType { awsS3, cloudflareR2, googleDrive, zelkCloud };

QString toRaw(CloudProviderType type);

template <> struct EnumCases<CloudProviderType> {
    static constexpr std::array all{CloudProviderType::awsS3, CloudProviderType::cloudflareR2,
                                    CloudProviderType::googleDrive, CloudProviderType::zelkCloud};
};

namespace CloudProviders {
// The provider's localized name.
QString displayName(CloudProviderType type);
} // namespace CloudProviders
