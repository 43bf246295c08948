#pragma once

#include <QString>

enum class ZelkConfigurationSyncError {
    // The file changed again between the user's confirmation and the overwrite.
    fileChangedSinceConfirmation,
};

QString localizedDescription(ZelkConfigurationSyncError error);
