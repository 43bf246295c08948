#pragma once

#include "ZelkConfigurationSyncStatus.h"

#include <QString>
#include <QUrl>
#include <optional>

struct ZelkConfigurationSyncResult {
    ZelkConfigurationSyncStatus status = ZelkConfigurationSyncStatus::alreadyCurrent;
    QUrl fileURL;
    // Content signatures (lowercase hexadecimal SHA-256 of the UTF-8 text). The observed one is
    // absent when there was no file or no permission; a confirmed overwrite passes it back.
    std::optional<QString> observedFileSignature;
    std::optional<QString> exportedSettingsSignature;

    friend bool operator==(const ZelkConfigurationSyncResult&, const ZelkConfigurationSyncResult&) = default;
};
