/*
 * Maps each sync error to readable text, with an empty string as fallback.
 */
#include "ZelkConfigurationSyncError.h"

QString localizedDescription(ZelkConfigurationSyncError error) {
    switch (error) {
    case ZelkConfigurationSyncError::fileChangedSinceConfirmation:
        return QStringLiteral("config.toml changed. Review it and try again.");
    }
    return {};
}
