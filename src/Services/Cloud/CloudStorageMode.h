#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

class UserDefaults;

// Where uploads go: the maker's hosted cloud, or the storage the user configured.
enum class CloudStorageMode { zelkCloud, custom };

QString toRaw(CloudStorageMode mode);

template <> struct EnumCases<CloudStorageMode> {
    static constexpr std::array all{CloudStorageMode::zelkCloud, CloudStorageMode::custom};
};

namespace CloudStorageModes {
inline const QString defaultsKey = QStringLiteral("cloud.storageMode");
// A stored raw value wins; otherwise custom when a custom storage is configured.
CloudStorageMode resolve(const std::optional<QString>& storedRawValue, bool hasCustomConfiguration);
CloudStorageMode stored(const UserDefaults& defaults);
} // namespace CloudStorageModes
