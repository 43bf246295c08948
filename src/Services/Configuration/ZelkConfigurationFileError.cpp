/*
 * Turns a file error into one sentence for the user, adding the system's own message where there
 * is one.
 */
#include "ZelkConfigurationFileError.h"

QString ZelkConfigurationFileError::localizedDescription() const {
    switch (kind) {
    case Kind::fileSystem:
        return systemMessage.isEmpty() ? QStringLiteral("Could not access %1.").arg(path)
                                       : QStringLiteral("Could not access %1: %2").arg(path, systemMessage);
    case Kind::notText:
        return QStringLiteral("%1 is not valid UTF-8 text.").arg(path);
    case Kind::tooLarge:
        return QStringLiteral("config.toml is larger than 1 MiB");
    case Kind::fileChangedSinceConfirmation:
        // The leading :: is needed because this member hides the free function of the same name.
        return ::localizedDescription(ZelkConfigurationSyncError::fileChangedSinceConfirmation);
    }
    return {};
}
