#pragma once

#include "Platform/Foundation/Setting.h"

// The custom cloud storage's description. Its credentials live in the keyring, never here.
namespace CloudSettings {

inline constexpr Setting<bool> configured{"cloud.configured", false};
inline constexpr Setting<QString> providerType{"cloud.providerType", "aws_s3"};
// The bucket, or the folder name on Google Drive.
inline constexpr Setting<QString> bucket{"cloud.bucket", ""};
inline constexpr Setting<QString> region{"cloud.region", "us-east-1"};
inline constexpr Setting<QString> endpoint{"cloud.endpoint", ""};
inline constexpr Setting<QString> customDomain{"cloud.customDomain", ""};
inline constexpr Setting<QString> expireTime{"cloud.expireTime", "7d"};
inline constexpr Setting<bool> passwordSkipped{"cloud.passwordSkipped", false};

} // namespace CloudSettings
